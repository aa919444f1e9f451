// TObject, TPersistent and TComponent: names, owners and notifications.
#include "vcl/Classes.h"

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vcl {

// --- TObject -------------------------------------------------------------------

TObject::~TObject() = default;

// Works from typeid, so the name is that of the object's dynamic type, without its namespaces: a
// class mangled from vcl::TButton gives "TButton". If demangling fails, the mangled name is used
// as it stands.
std::string TObject::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer that the caller owns, hence std::free as the
    // deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    std::size_t p = name.rfind("::");
    return p == std::string::npos ? name : name.substr(p + 2);
}

// --- TPersistent ---------------------------------------------------------------

void TPersistent::Assign(const TPersistent* source) {
    // The source does the copying, as it knows its own fields; this object is only the target.
    if (source) {
        source->AssignTo(this);
        return;
    }
    throw EConvertError("Cannot assign a nil to a " + ClassName());
}

// The end of the line for a copy that no class has handled: it reports both class names, source
// first.
void TPersistent::AssignTo(TPersistent* dest) const {
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest->ClassName());
}

// --- TComponent ----------------------------------------------------------------

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

// Derived parts are already destroyed here, so virtual calls on this object reach TComponent's own
// versions. Outside components are told first, then the owned ones are destroyed, and only then
// does the owner let go of this one.
TComponent::~TComponent() {
    SetComponentState(csDestroying, true);
    // Everyone who asked to be told learns that this component goes.
    while (!freeNotifies_.empty()) {
        // The link is cut on both sides before c is told, so the loop shrinks with each turn and c
        // keeps no entry for a dead component.
        TComponent* c = freeNotifies_.back();
        freeNotifies_.pop_back();
        auto& back = c->freeNotifies_;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
        c->Notification(this, opRemove);
    }
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
    // -1 stands for a component without an owner.
    if (!owner_) return -1;
    auto& v = owner_->components_;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    // Unnamed components all share the empty name, so it must not match one of them.
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, name)) return c;
    return nullptr;
}

namespace {

// Accepts ASCII letters, digits and underscores, with no digit in front: "Button1" passes,
// "1Button" and "" do not.
bool IsValidIdent(const std::string& s) {
    if (s.empty()) return false;
    auto alpha = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (!alpha(s[0])) return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

}  // namespace

void TComponent::SetName(const std::string& name) {
    if (name == name_) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError("Component name '" + name + "' is not a valid identifier");
    // Uniqueness counts only among components of the same owner. The test against this lets a
    // component take a name that SameText finds equal to its present one.
    if (!name.empty() && owner_) {
        TComponent* other = owner_->FindComponent(name);
        if (other && other != this)
            throw EComponentError("A component named " + name + " already exists");
    }
    name_ = name;
}

void TComponent::InsertComponent(TComponent* c) {
    // Null and a component already owned here are ignored, so a repeated call adds no second
    // entry.
    if (!c || c->owner_ == this) return;
    // The clash is checked before c leaves its old owner, so a throw changes neither list.
    if (!c->name_.empty()) {
        TComponent* other = FindComponent(c->name_);
        if (other) throw EComponentError("A component named " + c->name_ + " already exists");
    }
    if (c->owner_) c->owner_->RemoveComponent(c);
    components_.push_back(c);
    c->owner_ = this;
    // When the call comes from the TComponent constructor, only the base part of c exists yet; a
    // handler must not use it as its derived type.
    Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
    auto it = std::find(components_.begin(), components_.end(), c);
    if (it == components_.end()) return;
    // Told while c is still in the list and still has its owner.
    Notification(c, opRemove);
    // Notification may have changed the list; look again.
    it = std::find(components_.begin(), components_.end(), c);
    if (it != components_.end()) components_.erase(it);
    c->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
    // The last inserted goes first; each one leaves the list as it goes.
    while (!components_.empty()) {
        // c is taken off the list and loses its owner before the delete, so its destructor does
        // not call back into RemoveComponent. A component still listed here must have come from
        // new, and one destroyed earlier has already taken itself off.
        TComponent* c = components_.back();
        components_.pop_back();
        c->owner_ = nullptr;
        Notification(c, opRemove);
        delete c;
    }
}

void TComponent::FreeNotification(TComponent* c) {
    // The link is stored in both components, so whichever is destroyed first tells the other. The
    // searches keep a repeated request from adding duplicates.
    if (!c || c == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), c) == freeNotifies_.end())
        freeNotifies_.push_back(c);
    if (std::find(c->freeNotifies_.begin(), c->freeNotifies_.end(), this) == c->freeNotifies_.end())
        c->freeNotifies_.push_back(this);
}

// Removes both halves of the link; without a link it changes nothing.
void TComponent::RemoveFreeNotification(TComponent* c) {
    if (!c) return;
    freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), c),
                        freeNotifies_.end());
    c->freeNotifies_.erase(std::remove(c->freeNotifies_.begin(), c->freeNotifies_.end(), this),
                           c->freeNotifies_.end());
}

void TComponent::RemoveNotification(TComponent* c) { RemoveFreeNotification(c); }

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove) {
        // Drop any notification link to a component that goes.
        freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component),
                            freeNotifies_.end());
    }
    // Owned components hear of it too (the VCL passes it down).
    if (operation == opRemove) {
        // Walks a copy because a handler may insert or remove components, which would invalidate
        // iterators into components_.
        std::vector<TComponent*> copy = components_;
        for (TComponent* c : copy)
            if (c != component) c->Notification(component, operation);
    }
}

void TComponent::SetComponentState(TComponentStateFlag f, bool on) {
    if (on) state_.Include(f);
    else state_.Exclude(f);
}

}  // namespace vcl

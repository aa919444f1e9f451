// Classes: objects, components with owners, events, string lists and the
// component palette.
//
// Ownership follows the VCL: a component created with an owner is inserted
// into it; when the owner is destroyed it first frees its owned components,
// the last inserted first; a component destroyed on its own removes itself
// from its owner. Every component that was told through FreeNotification,
// and the owner, receive Notification(component, opRemove) before it goes,
// so references to it can be set to nullptr at once.
//
//   class TMyComp : public vcl::TComponent {
//    public:
//     explicit TMyComp(vcl::TComponent* owner) : TComponent(owner) {}
//     vcl::TNotifyEvent OnChange;          // assigned: if (OnChange) ...
//    protected:
//     void DoChange() { if (OnChange) OnChange(this); }
//   };
//   auto* c = new TMyComp(form);           // form frees it
//   c->OnChange = vcl::Method(this, &THost::CompChange);
//
//   vcl::TStringList list;
//   list.SetCommaText("a,\"b c\",d");      // 3 items
//   list.SetSorted(true);                  // locale order, without case
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "vcl/SysUtils.h"
#include "vcl/System.h"
#include "vcl/vcl_core_export.h"

namespace vcl {

class TComponent;

// The root of the class tree. Free() destroys the object (a null-safe delete).
class VCL_CORE_API TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject();
    // The class name, e.g. "TStringList"; taken from the C++ type when a class
    // does not override it.
    virtual std::string ClassName() const;
    void Free() { delete this; }
};

// Frees obj when it is not null (the VCL's Free on a reference).
inline void FreeAndNil(TObject*& obj) {
    TObject* o = obj;
    obj = nullptr;
    delete o;
}
template <class T>
void FreeAndNil(T*& obj) {
    T* o = obj;
    obj = nullptr;
    delete o;
}

// An object that can copy its state from another one (Assign).
class VCL_CORE_API TPersistent : public TObject {
public:
    // Copies source's state; raises EConvertError "Cannot assign a <A> to a <B>"
    // when neither class knows how.
    virtual void Assign(const TPersistent* source);

protected:
    // Called by Assign on the source when the destination does not know it.
    virtual void AssignTo(TPersistent* dest) const;
};

// An event with its sender. Assigned when it holds a target: if (OnClick) ...
using TNotifyEvent = std::function<void(TObject* sender)>;

inline bool Assigned(const TNotifyEvent& e) { return static_cast<bool>(e); }

// A method closure: Method(this, &TMyForm::ButtonClick).
template <class C, class M>
TNotifyEvent Method(C* object, void (M::*method)(TObject*)) {
    return [object, method](TObject* sender) { (object->*method)(sender); };
}

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag { csDestroying };
using TComponentState = TSet<TComponentStateFlag>;

// A component: has a Name, an Owner and owned Components.
class VCL_CORE_API TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    // Frees the owned components, last inserted first; then leaves the owner.
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;  // EListError when out of range
    int ComponentIndex() const;               // index within the owner, -1 without
    // The owned component of that name (compared without case), or nullptr.
    TComponent* FindComponent(const std::string& name) const;

    const std::string& Name() const { return name_; }
    // An identifier or empty; EComponentError "A component named <n> already
    // exists" when a sibling has it, "Component name '<n>' is not a valid
    // identifier" when it is not one.
    virtual void SetName(const std::string& name);

    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    TComponentState ComponentState() const { return state_; }

    void InsertComponent(TComponent* c);  // takes c over from its old owner
    void RemoveComponent(TComponent* c);  // c then has no owner
    // Frees the owned components now, last first (the destructor calls it; a
    // derived destructor may call it early so its owned parts go while the
    // derived object still stands).
    void DestroyComponents();

    // Asks for Notification(this, opRemove) on c when this component goes.
    void FreeNotification(TComponent* c);
    void RemoveFreeNotification(TComponent* c);

protected:
    // Told about components inserted into / removed from this one's owner
    // family, and about components it asked FreeNotification of.
    virtual void Notification(TComponent* component, TOperation operation);
    void SetComponentState(TComponentStateFlag f, bool on);

private:
    void RemoveNotification(TComponent* c);
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    std::string name_;
    int tag_ = 0;
    TComponentState state_;
};

// ---------------------------------------------------------------------------
// String lists.

enum TDuplicates { dupIgnore, dupAccept, dupError };

// An abstract list of strings, each with an optional object. Descendants give
// Get, GetCount, Insert, Delete, Clear (and Put, PutObject, GetObject where
// they hold more than text); TStringList holds them in memory, controls bind
// their items and lines with it.
class VCL_CORE_API TStrings : public TPersistent {
public:
    ~TStrings() override;

    int Count() const { return GetCount(); }
    // Strings[index]; EStringListError "List index out of bounds (<i>)".
    std::string Strings(int index) const { return Get(index); }
    void SetStrings(int index, const std::string& s) { Put(index, s); }
    std::string operator[](int index) const { return Get(index); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* o) { PutObject(index, o); }

    virtual int Add(const std::string& s);  // index of the new item
    int AddObject(const std::string& s, TObject* o);
    void Append(const std::string& s) { Add(s); }
    virtual void AddStrings(const TStrings* strings);
    virtual void Insert(int index, const std::string& s) = 0;
    void InsertObject(int index, const std::string& s, TObject* o);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int a, int b);
    void Move(int from, int to);
    virtual int IndexOf(const std::string& s) const;  // compared without case
    int IndexOfObject(const TObject* o) const;
    bool Equals(const TStrings* other) const;

    // Copies another TStrings (items and objects); other sources as TPersistent.
    void Assign(const TPersistent* source) override;

    // Fields separated by commas; a field that is empty-only-item, or holds a
    // byte of code 1 to 32, a quote or a comma is written in double quotes,
    // inner quotes doubled. Reading splits at commas and blanks outside quotes.
    std::string CommaText() const;
    void SetCommaText(const std::string& text);
    // Every item followed by sLineBreak; reading splits at CR, LF or CR LF.
    virtual std::string Text() const;
    virtual void SetText(const std::string& text);
    // name=value items.
    std::string Names(int index) const;
    std::string Values(const std::string& name) const;
    void SetValues(const std::string& name, const std::string& value);
    int IndexOfName(const std::string& name) const;

    std::vector<std::string> ToVector() const;

    // Bracket many changes; descendants repaint once (SetUpdateState).
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

protected:
    virtual std::string Get(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual void Put(int index, const std::string& s);  // Delete + Insert
    virtual TObject* GetObject(int index) const;        // nullptr
    virtual void PutObject(int index, TObject* o);      // ignored
    virtual void SetUpdateState(bool updating);
    [[noreturn]] void Error(const std::string& msg, int data) const;

private:
    int updateCount_ = 0;
};

// Strings with objects held in memory; optionally sorted.
class VCL_CORE_API TStringList : public TStrings {
public:
    TStringList();
    ~TStringList() override;

    int Add(const std::string& s) override;                 // sorted: at its place, Duplicates
    void Insert(int index, const std::string& s) override;  // EListError on a sorted list
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int a, int b) override;
    int IndexOf(const std::string& s) const override;  // sorted: binary search
    // Binary search of a sorted list: true and its index when found, else the
    // index where it would go.
    virtual bool Find(const std::string& s, int& index) const;
    virtual void Sort();
    // Sorts with a compare of items i and j (the list's QuickSort).
    using TStringListSortCompare = std::function<int(TStringList* list, int a, int b)>;
    virtual void CustomSort(const TStringListSortCompare& compare);

    bool Sorted() const { return sorted_; }
    // Setting true sorts the list by AnsiCompareText (the VCL's QuickSort,
    // so items that compare equal keep the VCL's relative order).
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }

    TNotifyEvent OnChange;    // after a change
    TNotifyEvent OnChanging;  // before a change

protected:
    std::string Get(int index) const override;
    int GetCount() const override;
    void Put(int index, const std::string& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* o) override;
    void SetUpdateState(bool updating) override;
    virtual void DoChange();
    virtual void DoChanging();

private:
    struct Item {
        std::string text;
        TObject* object = nullptr;
    };
    void InsertItem(int index, const std::string& s, TObject* o);
    void QuickSort(int l, int r, const TStringListSortCompare& compare);
    void CheckIndex(int index) const;
    std::vector<Item> items_;
    bool sorted_ = false;
    TDuplicates duplicates_ = dupIgnore;
};

// ---------------------------------------------------------------------------
// Component classes and the palette.

// What the palette knows of a component class: its name, how to create one
// and the name of its palette bitmap resource (by default the class name in
// upper case, e.g. "TVEKUNACE").
struct VCL_CORE_API TComponentClass {
    std::string ClassName;
    std::function<TComponent*(TComponent* owner)> Create;
    std::string BitmapResource;
};

template <class T>
TComponentClass ComponentClass(const std::string& className,
                               const std::string& bitmapResource = {}) {
    return TComponentClass{className, [](TComponent* owner) -> TComponent* { return new T(owner); },
                           bitmapResource.empty() ? UpperCase(className) : bitmapResource};
}

// Puts the classes on the named palette page (created on first use), after
// the classes already there; a class already on the page is not added twice.
VCL_CORE_API void RegisterComponents(const std::string& page,
                                     const std::vector<TComponentClass>& classes);
// The pages, in the order of their first registration.
VCL_CORE_API std::vector<std::string> PalettePages();
// The classes on a page, in registration order (empty for an unknown page).
VCL_CORE_API std::vector<TComponentClass> PaletteClasses(const std::string& page);
// A registered class by name (compared without case), or nullptr.
VCL_CORE_API const TComponentClass* FindComponentClass(const std::string& className);
// Forgets every registration (tests).
VCL_CORE_API void ClearPalette();

}  // namespace vcl

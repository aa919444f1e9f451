// Streaming: a component's published properties written and read as text,
// the way the form designer stores them with the host's form.
//
//   object VEKUnACE1: TVEKUnACE
//     DisplayGrid = StringGrid1
//     ShowCommentsDlg = False
//     Version = '2.0 for UNACE.DLL 1.2a'
//   end
//
// A class declares its published properties once, in declaration order, each
// with its kind, its getter and setter and, where it has one, its declared
// default:
//
//   vcl::RegisterPublishedProperties("TVEKUnACE", {
//       vcl::ComponentProperty<TVEKUnACE, vcl::TStringGrid>(
//           "DisplayGrid", &TVEKUnACE::DisplayGrid, &TVEKUnACE::SetDisplayGrid),
//       vcl::BooleanProperty<TVEKUnACE>("ShowProgressDlg", &TVEKUnACE::ShowProgressDlg,
//                                       &TVEKUnACE::SetShowProgressDlg, true),
//       vcl::StringProperty<TVEKUnACE>("Version", &TVEKUnACE::Version, &TVEKUnACE::SetVersion)});
//
//   std::string text = vcl::WriteComponentText(ace);
//   vcl::ReadComponentText(text, fresh);      // fresh now has ace's settings
//
// What is stored: a property with a declared default only when its value
// differs from it; one without a default always; one declared not stored
// (Stored false) never; a component reference only
// when assigned, by the referenced component's name. Every component also
// has the published Tag of TComponent (default 0). The root's owned
// components whose classes have a property table are written as nested
// objects and, when read, found by name or created through the palette.
//
// Text: strings in single quotes with quotes doubled and control bytes as
// #nn (pieces joined by +), booleans True / False, enumerations and set
// elements by identifier, sets as [a, b], integers in decimal. A wrong value
// or an unknown property raises EReadError "Error reading <Name>.<Prop>:
// <why>".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/vcl_core_export.h"

namespace vcl {

enum class TPropertyKind { Integer, Boolean, String, Enumeration, Set, Component };

// One property value; which member counts depends on the kind: Ordinal for
// Integer, Boolean (0 / 1), Enumeration (the ordinal) and Set (bit n =
// element n); Text for String; Component for Component.
struct VCL_CORE_API TPropertyValue {
    std::int64_t Ordinal = 0;
    std::string Text;
    TComponent* Component = nullptr;
};

struct VCL_CORE_API TPropertyInfo {
    std::string Name;
    TPropertyKind Kind = TPropertyKind::Integer;
    // Enumeration and set element identifiers, by ordinal.
    std::vector<std::string> Identifiers;
    std::function<TPropertyValue(const TComponent*)> Get;
    // Raises EReadError (through the reader) when the value does not fit, e.g.
    // a component reference of the wrong class.
    std::function<void(TComponent*, const TPropertyValue&)> Set;
    // The declared default; none: the property is always stored.
    std::optional<TPropertyValue> Default;
    // False: never written, whatever its value (the VCL's "stored False", for
    // secrets such as a password); still read from form text.
    bool Stored = true;
};

// Same value for that kind of property.
VCL_CORE_API bool SamePropertyValue(TPropertyKind kind, const TPropertyValue& a,
                                    const TPropertyValue& b);
// True when the writer stores the property of that component.
VCL_CORE_API bool IsStoredProperty(const TPropertyInfo& info, const TComponent* component);

// Declares (or replaces) the published properties of a class, by class name
// as ClassName() gives it; UnregisterPublishedProperties forgets them (a
// package that is unloaded).
VCL_CORE_API void RegisterPublishedProperties(const std::string& className,
                                              std::vector<TPropertyInfo> properties);
VCL_CORE_API void UnregisterPublishedProperties(const std::string& className);
// The properties of a class in declaration order, Tag first; nullptr when the
// class declared none.
VCL_CORE_API const std::vector<TPropertyInfo>* PublishedProperties(const std::string& className);

// The component (and the root's registered owned components) as form text.
VCL_CORE_API std::string WriteComponentText(const TComponent* component);
// Reads form text into an existing component: the header's class must be
// the component's; its name is taken when the component has none. Component
// references are resolved at the end against the root's name and its owned
// components.
VCL_CORE_API void ReadComponentText(const std::string& text, TComponent* component);

// ---------------------------------------------------------------------------
// Building a property table from member functions.

namespace streaming_detail {
template <class C>
const C& Self(const TComponent* c) {
    return *static_cast<const C*>(c);
}
template <class C>
C& Self(TComponent* c) {
    return *static_cast<C*>(c);
}
VCL_CORE_API TPropertyValue OrdinalValue(std::int64_t v);
VCL_CORE_API TPropertyValue TextValue(std::string s);
[[noreturn]] VCL_CORE_API void WrongClass(const std::string& wanted);
}  // namespace streaming_detail

template <class C, class G, class S>
TPropertyInfo IntegerProperty(const std::string& name, G get, S set,
                              std::optional<std::int64_t> def = {}) {
    using namespace streaming_detail;
    TPropertyInfo p{name,
                    TPropertyKind::Integer,
                    {},
                    [get](const TComponent* c) { return OrdinalValue((Self<C>(c).*get)()); },
                    [set](TComponent* c, const TPropertyValue& v) {
                        (Self<C>(c).*set)(static_cast<int>(v.Ordinal));
                    },
                    std::nullopt};
    if (def) p.Default = OrdinalValue(*def);
    return p;
}

template <class C, class G, class S>
TPropertyInfo BooleanProperty(const std::string& name, G get, S set, std::optional<bool> def = {}) {
    using namespace streaming_detail;
    TPropertyInfo p{
        name,
        TPropertyKind::Boolean,
        {"False", "True"},
        [get](const TComponent* c) { return OrdinalValue((Self<C>(c).*get)() ? 1 : 0); },
        [set](TComponent* c, const TPropertyValue& v) { (Self<C>(c).*set)(v.Ordinal != 0); },
        std::nullopt};
    if (def) p.Default = OrdinalValue(*def ? 1 : 0);
    return p;
}

template <class C, class G, class S>
TPropertyInfo StringProperty(const std::string& name, G get, S set,
                             std::optional<std::string> def = {}) {
    using namespace streaming_detail;
    TPropertyInfo p{
        name,
        TPropertyKind::String,
        {},
        [get](const TComponent* c) { return TextValue(std::string((Self<C>(c).*get)())); },
        [set](TComponent* c, const TPropertyValue& v) { (Self<C>(c).*set)(v.Text); },
        std::nullopt};
    if (def) p.Default = TextValue(*def);
    return p;
}

// E: an enumeration whose identifiers are given by ordinal.
template <class C, class E, class G, class S>
TPropertyInfo EnumerationProperty(const std::string& name, G get, S set,
                                  std::vector<std::string> identifiers, std::optional<E> def = {}) {
    using namespace streaming_detail;
    TPropertyInfo p{name,
                    TPropertyKind::Enumeration,
                    std::move(identifiers),
                    [get](const TComponent* c) {
                        return OrdinalValue(static_cast<std::int64_t>((Self<C>(c).*get)()));
                    },
                    [set](TComponent* c, const TPropertyValue& v) {
                        (Self<C>(c).*set)(static_cast<E>(v.Ordinal));
                    },
                    std::nullopt};
    if (def) p.Default = OrdinalValue(static_cast<std::int64_t>(*def));
    return p;
}

// E: the element enumeration of a TSet<E>.
template <class C, class E, class G, class S>
TPropertyInfo SetProperty(const std::string& name, G get, S set,
                          std::vector<std::string> identifiers, std::optional<TSet<E>> def = {}) {
    using namespace streaming_detail;
    TPropertyInfo p{name,
                    TPropertyKind::Set,
                    std::move(identifiers),
                    [get](const TComponent* c) { return OrdinalValue((Self<C>(c).*get)().Bits()); },
                    [set](TComponent* c, const TPropertyValue& v) {
                        (Self<C>(c).*set)(TSet<E>::FromBits(static_cast<std::uint32_t>(v.Ordinal)));
                    },
                    std::nullopt};
    if (def) p.Default = OrdinalValue(def->Bits());
    return p;
}

// A reference to a component of class T (or derived); never owned.
template <class C, class T, class G, class S>
TPropertyInfo ComponentProperty(const std::string& name, G get, S set) {
    using namespace streaming_detail;
    TPropertyInfo p{name,
                    TPropertyKind::Component,
                    {},
                    [get](const TComponent* c) {
                        TPropertyValue v;
                        v.Component = (Self<C>(c).*get)();
                        return v;
                    },
                    [set](TComponent* c, const TPropertyValue& v) {
                        T* target = dynamic_cast<T*>(v.Component);
                        if (v.Component && !target) WrongClass(v.Component->ClassName());
                        (Self<C>(c).*set)(target);
                    },
                    std::nullopt};
    p.Default = TPropertyValue{};  // nil is not stored
    return p;
}

}  // namespace vcl

// TStrings and TStringList.
#include <algorithm>

#include "vcl/Classes.h"

namespace vcl {

namespace {

// Runs a change of many items between BeginUpdate and EndUpdate; the update
// ends also when the change throws.
template <class Change>
void InUpdate(TStrings& strings, Change&& change) {
    strings.BeginUpdate();
    try {
        // Descendants override SetUpdateState to react to the bracket, so the count has to return
        // to its old value on both the normal and the throwing path. A missed EndUpdate would
        // leave a TStringList silent for good, because DoChange fires only at count zero.
        change();
    } catch (...) {
        strings.EndUpdate();
        throw;
    }
    strings.EndUpdate();
}

}  // namespace

// --- TStrings ------------------------------------------------------------------

TStrings::~TStrings() = default;

// Always throws, so callers use it as a guard and need no return after it. Error("List index out
// of bounds", 5) gives the message "List index out of bounds (5)".
void TStrings::Error(const std::string& msg, int data) const {
    throw EStringListError(msg + " (" + std::to_string(data) + ")");
}

void TStrings::Put(int index, const std::string& s) {
    // The object is read first because Delete removes it together with the text; InsertObject then
    // puts both back at the same index.
    TObject* o = GetObject(index);
    Delete(index);
    InsertObject(index, s, o);
}

TObject* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}
void TStrings::SetUpdateState(bool) {}

int TStrings::Add(const std::string& s) {
    int index = GetCount();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const std::string& s, TObject* o) {
    // The index comes from Add rather than from the count, since a sorted TStringList picks the
    // place itself. When that list ignores a duplicate, Add returns the index of the existing
    // item, and o replaces that item's object.
    int index = Add(s);
    PutObject(index, o);
    return index;
}

void TStrings::InsertObject(int index, const std::string& s, TObject* o) {
    Insert(index, s);
    PutObject(index, o);
}

void TStrings::AddStrings(const TStrings* strings) {
    if (!strings) return;
    InUpdate(*this, [&] {
        for (int i = 0; i < strings->Count(); ++i)
            AddObject(strings->Get(i), strings->GetObject(i));
    });
}

void TStrings::Exchange(int a, int b) {
    // Both texts and both objects are copied before the first Put, as each Put overwrites a value
    // that the other half of the swap still needs.
    std::string sa = Get(a), sb = Get(b);
    TObject* oa = GetObject(a);
    TObject* ob = GetObject(b);
    Put(a, sb);
    PutObject(a, ob);
    Put(b, sa);
    PutObject(b, oa);
}

void TStrings::Move(int from, int to) {
    if (from == to) return;
    std::string s = Get(from);
    TObject* o = GetObject(from);
    // The item is deleted before it is inserted, so "to" is its index in the finished list. With
    // a, b, c, d, Move(0, 2) leaves b, c, d and then gives b, c, a, d.
    Delete(from);
    InsertObject(to, s, o);
}

int TStrings::IndexOf(const std::string& s) const {
    for (int i = 0; i < GetCount(); ++i)
        if (AnsiCompareText(Get(i), s) == 0) return i;
    return -1;
}

int TStrings::IndexOfObject(const TObject* o) const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == o) return i;
    return -1;
}

bool TStrings::Equals(const TStrings* other) const {
    // Objects take no part in the comparison, and the texts must match exactly, case included,
    // unlike in IndexOf.
    if (!other || other->Count() != Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other->Get(i)) return false;
    return true;
}

void TStrings::Assign(const TPersistent* source) {
    if (auto* src = dynamic_cast<const TStrings*>(source)) {
        // Without this check, assigning a list to itself would clear the source before it is
        // copied.
        if (src == this) return;
        InUpdate(*this, [&] {
            Clear();
            AddStrings(src);
        });
        return;
    }
    TPersistent::Assign(source);
}

std::string TStrings::CommaText() const {
    int count = GetCount();
    // A single empty item would otherwise give the same empty result as a list without items; the
    // pair of quotes lets SetCommaText read back one item.
    if (count == 1 && Get(0).empty()) return "\"\"";
    std::string result;
    for (int i = 0; i < count; ++i) {
        std::string s = Get(i);
        // Quoted when it holds a byte of 1..32, a quote or a comma before its
        // first zero byte.
        bool quote = false;
        for (char c : s) {
            unsigned char u = static_cast<unsigned char>(c);
            if (u == 0) break;
            if (u <= ' ' || c == '"' || c == ',') {
                quote = true;
                break;
            }
        }
        if (i > 0) result += ',';
        result += quote ? AnsiQuotedStr(s, '"') : s;
    }
    return result;
}

void TStrings::SetCommaText(const std::string& value) {
    InUpdate(*this, [&] {
        Clear();
        // Parsing ends at the first zero byte. All later positions are tested against end, not
        // against the size of value.
        std::size_t end = value.find('\0');
        if (end == std::string::npos) end = value.size();
        auto blank = [&](std::size_t p) {
            return p < end && static_cast<unsigned char>(value[p]) >= 1 &&
                   static_cast<unsigned char>(value[p]) <= ' ';
        };
        std::size_t p = 0;
        while (blank(p)) ++p;
        // At the top of each pass p stands on a character above the blank. Every pass moves p on:
        // a quoted field takes at least its opening quote, a plain field at least one character,
        // and an empty field the comma after it. So "a,,b" gives a, an empty item and b.
        while (p < end) {
            std::string s;
            if (value[p] == '"') {
                // The copy starts at 0, so p means the same position in it as in value; the call
                // moves p past the closing quote.
                s = AnsiExtractQuotedStr(value.substr(0, end), p, '"');
            } else {
                std::size_t start = p;
                while (p<end&& static_cast<unsigned char>(value[p])> ' ' && value[p] != ',') ++p;
                s = value.substr(start, p - start);
            }
            Add(s);
            while (blank(p)) ++p;
            // Blanks alone also separate fields, and a comma with blanks around it counts as one
            // separator: "a b , c" gives a, b and c.
            if (p < end && value[p] == ',') {
                do {
                    ++p;
                } while (blank(p));
            }
        }
    });
}

std::string TStrings::Text() const {
    std::string r;
    for (int i = 0; i < GetCount(); ++i) {
        r += Get(i);
        r += sLineBreak;
    }
    return r;
}

void TStrings::SetText(const std::string& text) {
    InUpdate(*this, [&] {
        Clear();
        std::size_t p = 0;
        // A break ends an item rather than starting a new one, so a final break adds no empty item
        // and the output of Text reads back with the same count. "a\n\nb" gives a, an empty item
        // and b.
        while (p < text.size()) {
            std::size_t start = p;
            while (p < text.size() && text[p] != '\r' && text[p] != '\n') ++p;
            Add(text.substr(start, p - start));
            // CR and LF are skipped by separate tests in this order, which makes CR LF one break
            // while a lone CR or LF still counts as one.
            if (p < text.size() && text[p] == '\r') ++p;
            if (p < text.size() && text[p] == '\n') ++p;
        }
    });
}

std::string TStrings::Names(int index) const {
    std::string s = Get(index);
    std::size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

int TStrings::IndexOfName(const std::string& name) const {
    for (int i = 0; i < GetCount(); ++i) {
        std::string s = Get(i);
        std::size_t p = s.find('=');
        if (p != std::string::npos && AnsiCompareText(s.substr(0, p), name) == 0) return i;
    }
    return -1;
}

std::string TStrings::Values(const std::string& name) const {
    int i = IndexOfName(name);
    if (i < 0) return {};
    std::string s = Get(i);
    // IndexOfName only returns items that contain '=', so find succeeds here. The first '=' is the
    // divider: "k=1=2" has the value "1=2".
    return s.substr(s.find('=') + 1);
}

void TStrings::SetValues(const std::string& name, const std::string& value) {
    int i = IndexOfName(name);
    // An empty value removes the first item of that name; it never stores "name=".
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    if (i < 0) Add(name + "=" + value);
    else Put(i, name + "=" + value);
}

std::vector<std::string> TStrings::ToVector() const {
    std::vector<std::string> v;
    v.reserve(static_cast<std::size_t>(GetCount()));
    for (int i = 0; i < GetCount(); ++i) v.push_back(Get(i));
    return v;
}

void TStrings::BeginUpdate() {
    if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    // The count drops before SetUpdateState runs, because TStringList::DoChange tests for zero;
    // only the outermost EndUpdate reports the change. A call without a matching BeginUpdate does
    // nothing.
    if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

// --- TStringList ---------------------------------------------------------------

TStringList::TStringList() = default;
// The items hold plain pointers, so neither this destructor nor Delete or Clear frees the objects;
// they stay the caller's to free.
TStringList::~TStringList() = default;

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size()))
        Error("List index out of bounds", index);
}

std::string TStringList::Get(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].text;
}

int TStringList::GetCount() const { return static_cast<int>(items_.size()); }

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].object;
}

void TStringList::Put(int index, const std::string& s) {
    // A new text could break the order that Find relies on. PutObject has no such check because
    // the order depends on the text alone.
    if (sorted_) Error("Operation not allowed on sorted string list", index);
    CheckIndex(index);
    DoChanging();
    items_[static_cast<std::size_t>(index)].text = s;
    DoChange();
}

void TStringList::PutObject(int index, TObject* o) {
    CheckIndex(index);
    DoChanging();
    items_[static_cast<std::size_t>(index)].object = o;
    DoChange();
}

void TStringList::SetUpdateState(bool updating) {
    if (updating) DoChanging();
    else DoChange();
}

void TStringList::DoChange() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::DoChanging() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// Does not check index itself: Add passes the count or a place from Find, and Insert tests the
// range first.
void TStringList::InsertItem(int index, const std::string& s, TObject* o) {
    DoChanging();
    items_.insert(items_.begin() + index, Item{s, o});
    DoChange();
}

int TStringList::Add(const std::string& s) {
    int index;
    if (!sorted_) {
        index = GetCount();
    } else if (Find(s, index)) {
        switch (duplicates_) {
        case dupIgnore: return index;
        case dupError: throw EStringListError("String list does not allow duplicates");
        case dupAccept: break;
        }
    }
    InsertItem(index, s, nullptr);
    return index;
}

void TStringList::Insert(int index, const std::string& s) {
    if (sorted_) Error("Operation not allowed on sorted string list", index);
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > GetCount()) Error("List index out of bounds", index);
    InsertItem(index, s, nullptr);
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    DoChanging();
    items_.erase(items_.begin() + index);
    DoChange();
}

void TStringList::Clear() {
    // Clearing an empty list changes nothing and so fires no event.
    if (items_.empty()) return;
    DoChanging();
    items_.clear();
    DoChange();
}

void TStringList::Exchange(int a, int b) {
    CheckIndex(a);
    CheckIndex(b);
    DoChanging();
    std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
    DoChange();
}

bool TStringList::Find(const std::string& s, int& index) const {
    // Needs items in AnsiCompareText order. The loop keeps items below l smaller than s and ends
    // with l as the result. In a, c, e a search for d tests c (l = 2), then e (h = 1), and returns
    // false with index 2.
    int l = 0, h = GetCount() - 1;
    bool found = false;
    while (l <= h) {
        int i = (l + h) >> 1;
        int c = AnsiCompareText(items_[static_cast<std::size_t>(i)].text, s);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                found = true;
                // With l = i and h = i - 1 the loop stops at this match. Under dupAccept it goes
                // on to the left instead, until l is the first equal item.
                if (duplicates_ != dupAccept) l = i;
            }
        }
    }
    index = l;
    return found;
}

int TStringList::IndexOf(const std::string& s) const {
    if (!sorted_) return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

void TStringList::QuickSort(int l, int r, const TStringListSortCompare& compare) {
    // The VCL's QuickSort, step for step, so that equal items end up where
    // the VCL puts them.
    int i, j, p;
    do {
        // The scans below have no bounds test; they rely on the pivot and on items already swapped
        // to stop them. So compare must be consistent and return 0 for an item against itself.
        i = l;
        j = r;
        p = (l + r) >> 1;
        do {
            while (compare(this, i, p) < 0) ++i;
            while (compare(this, j, p) > 0) --j;
            if (i <= j) {
                std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
                // p is the pivot's index, not a copy of it, so it has to follow the pivot when a
                // swap moves it. For c, a, b the pivot is a at 1; swapping 0 and 1 gives a, c, b
                // and p becomes 0.
                if (p == i) p = j;
                else if (p == j) p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        // Only the left part recurses; the right part is handled by the next turn of the outer
        // loop with l = i.
        if (l < j) QuickSort(l, j, compare);
        l = i;
    } while (i < r);
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
    // A sorted list ignores the call, since any other order would make the binary search in Find
    // fail.
    if (sorted_ || GetCount() <= 1) return;
    DoChanging();
    QuickSort(0, GetCount() - 1, compare);
    DoChange();
}

void TStringList::Sort() {
    if (GetCount() <= 1) return;
    DoChanging();
    QuickSort(0, GetCount() - 1, [](TStringList* list, int a, int b) {
        return AnsiCompareText(list->items_[static_cast<std::size_t>(a)].text,
                               list->items_[static_cast<std::size_t>(b)].text);
    });
    DoChange();
}

void TStringList::SetSorted(bool sorted) {
    if (sorted == sorted_) return;
    // The flag is set after the sort, so it stays off if the sort throws. Turning it off leaves
    // the items in their present order.
    if (sorted) Sort();
    sorted_ = sorted;
}

}  // namespace vcl

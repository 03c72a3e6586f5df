#pragma once
// Owner lists and text-keyed indexes. An index keeps its items unsorted until
// the first lookup after a change, then bisects; keys are trimmed and compared
// byte by byte, case-sensitively; Add never looks for an existing key.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace k4 {

// A list that owns its objects: destroying it destroys them, first to last.
template <class T>
class TOwnerList {
public:
    TOwnerList() = default;
    TOwnerList(const TOwnerList&) = delete;
    TOwnerList& operator=(const TOwnerList&) = delete;
    ~TOwnerList() { Clear(); }

    T& Add(std::unique_ptr<T> item)
    {
        items_.push_back(std::move(item));
        return *items_.back();
    }
    int Count() const { return static_cast<int>(items_.size()); }
    T& operator[](int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    // Empties the list, destroying the items in list order.
    // Each item has left the list before it is destroyed.
    void Clear()
    {
        std::vector<std::unique_ptr<T>> doomed;
        doomed.swap(items_);
        for (auto& item : doomed)
            item.reset();
    }

private:
    std::vector<std::unique_ptr<T>> items_;
};

// A variant: null, an integer or a text.
using Variant = std::variant<std::monostate, int64_t, std::string>;
inline bool IsNull(const Variant& v)
{
    return std::holds_alternative<std::monostate>(v);
}

class TIndexItem {
public:
    explicit TIndexItem(std::string_view key);
    virtual ~TIndexItem() = default;
    const std::string& Key() const { return key_; }

private:
    std::string key_;
};

class TIndex {
public:
    TIndex() = default;
    TIndex(const TIndex&) = delete;
    TIndex& operator=(const TIndex&) = delete;
    virtual ~TIndex();

    virtual void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    bool Sorted() const { return sorted_; }
    TIndexItem* Find(std::string_view key);

protected:
    void AddItem(std::unique_ptr<TIndexItem> item);

private:
    void Sort();
    std::vector<std::unique_ptr<TIndexItem>> items_;
    bool sorted_ = false;
};

class TVariantIndexItem : public TIndexItem {
public:
    TVariantIndexItem(std::string_view key, Variant value);
    Variant Value;
};

class TVariantIndex : public TIndex {
public:
    void Add(std::string_view key, const Variant& value);
    Variant GetValue(std::string_view key);
    void SetValue(std::string_view key, const Variant& value);
    void SetDefault(const Variant& value) { default_ = value; }
    const Variant& Default() const { return default_; }

private:
    Variant default_;
};

// Ordinal comparison: unsigned bytes, a prefix is the smaller. <0, 0, >0.
int CompareKeys(std::string_view a, std::string_view b);

} // namespace k4

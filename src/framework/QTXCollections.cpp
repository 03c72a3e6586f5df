#include "framework/QTXCollections.h"

#include "platform/Convert.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace k4 {

int CompareKeys(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    // memcmp compares as unsigned char, which is the ordinal byte order we want.
    if (common != 0) {
        if (const int c = std::memcmp(a.data(), b.data(), common); c != 0)
            return c < 0 ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

TIndexItem::TIndexItem(std::string_view key) : key_(platform::Trim(key)) {}

TIndex::~TIndex()
{
    TIndex::Clear();
}

void TIndex::Clear()
{
    // Items leave the list before they are destroyed, first to last.
    std::vector<std::unique_ptr<TIndexItem>> doomed;
    doomed.swap(items_);
    for (auto& item : doomed)
        item.reset();
}

void TIndex::AddItem(std::unique_ptr<TIndexItem> item)
{
    items_.push_back(std::move(item));
    sorted_ = false;
}

TIndexItem* TIndex::Find(std::string_view key)
{
    if (items_.empty())
        return nullptr;
    if (!sorted_) {
        Sort();
        sorted_ = true;
    }
    const std::string k = platform::Trim(key);
    K4_ASSERT(items_.size() - 1 < 1073741823u);
    int lo = 0;
    int hi = static_cast<int>(items_.size()) - 1;
    int mid = 0;
    int order = 0;
    do {
        mid = (lo + hi) / 2;
        order = CompareKeys(k, items_[static_cast<std::size_t>(mid)]->Key());
        if (order < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    } while (order != 0 && hi >= lo);
    return order == 0 ? items_[static_cast<std::size_t>(mid)].get() : nullptr;
}

// Shell sort with the gaps 1, 4, 13, 40, ...; equal keys keep their order within
// a gap chain.
void TIndex::Sort()
{
    const std::size_t n = items_.size();
    std::size_t h = 1;
    do
        h = 3 * h + 1;
    while (h <= n - 1);
    do {
        h /= 3;
        for (std::size_t i = h; i < n; ++i) {
            std::unique_ptr<TIndexItem> v = std::move(items_[i]);
            std::size_t j = i;
            while (CompareKeys(items_[j - h]->Key(), v->Key()) > 0) {
                items_[j] = std::move(items_[j - h]);
                j -= h;
                if (j < h)
                    break;
            }
            items_[j] = std::move(v);
        }
    } while (h != 1);
}

TVariantIndexItem::TVariantIndexItem(std::string_view key, Variant value) : TIndexItem(key), Value(std::move(value)) {}

void TVariantIndex::Add(std::string_view key, const Variant& value)
{
    AddItem(std::make_unique<TVariantIndexItem>(key, value));
}

Variant TVariantIndex::GetValue(std::string_view key)
{
    if (auto* item = static_cast<TVariantIndexItem*>(Find(key)))
        return item->Value;
    return default_;
}

void TVariantIndex::SetValue(std::string_view key, const Variant& value)
{
    if (auto* item = static_cast<TVariantIndexItem*>(Find(key)))
        item->Value = value;
    else
        Add(key, value);
}

} // namespace k4

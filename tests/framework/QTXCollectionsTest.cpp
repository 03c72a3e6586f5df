/*
 * Tests TVariantIndex, a string-keyed list of Variant values with a default answer, together with
 * CompareKeys and TOwnerList. The index sorts lazily: adds leave it unsorted, a lookup sorts a
 * non-empty index, and replacing an existing key keeps it sorted. Keys are trimmed of surrounding
 * whitespace and compared byte by byte, case-sensitive. A seeded random run checks every lookup
 * against a std::multimap.
 */
#include "framework/QTXCollections.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace k4 {
namespace {

TEST(VariantIndex, EmptyIndexAnswersDefaultWithoutSorting)
{
    TVariantIndex index;
    // With no items and no default set, a lookup gives a null Variant. Sorted stays false because
    // an empty index is not sorted on lookup.
    EXPECT_TRUE(IsNull(index.GetValue("any")));
    EXPECT_FALSE(index.Sorted());
    index.SetDefault(int64_t{-1});
    EXPECT_EQ(index.GetValue("any"), Variant(int64_t{-1}));
    EXPECT_FALSE(index.Sorted());
}

TEST(VariantIndex, KeysAreTrimmedAndCaseSensitive)
{
    TVariantIndex index;
    // Spaces, tabs, CR and LF are stripped from both ends of stored keys and of looked-up keys.
    index.Add(" \tKey\r\n ", std::string("v"));
    EXPECT_EQ(index.GetValue("Key"), Variant(std::string("v")));
    EXPECT_EQ(index.GetValue("  Key "), Variant(std::string("v")));
    EXPECT_TRUE(IsNull(index.GetValue("key")));
    EXPECT_TRUE(IsNull(index.GetValue("KEY")));
}

TEST(VariantIndex, SetValueReplacesInPlaceOrAdds)
{
    TVariantIndex index;
    index.Add("b", int64_t{1});
    index.Add("a", int64_t{2});
    // This lookup sorts the two added items, which is why Sorted is true after it.
    EXPECT_EQ(index.GetValue("a"), Variant(int64_t{2}));
    ASSERT_TRUE(index.Sorted());

    // " b " trims to the existing key b, so its value is replaced and the count stays 2.
    index.SetValue(" b ", int64_t{5});
    EXPECT_EQ(index.Count(), 2);
    EXPECT_TRUE(index.Sorted()) << "a replacement keeps the order";
    EXPECT_EQ(index.GetValue("b"), Variant(int64_t{5}));

    // A new key is appended, which leaves the index unsorted until the next lookup.
    index.SetValue("c", std::string("new"));
    EXPECT_EQ(index.Count(), 3);
    EXPECT_FALSE(index.Sorted());
    EXPECT_EQ(index.GetValue("c"), Variant(std::string("new")));
}

TEST(VariantIndex, AddKeepsDuplicates)
{
    TVariantIndex index;
    index.Add("k", int64_t{1});
    index.Add("k", int64_t{2});
    EXPECT_EQ(index.Count(), 2);
    const Variant found = index.GetValue("k");
    // Add does not merge equal keys, and which of them a lookup returns is not fixed, so either
    // value passes.
    EXPECT_TRUE(found == Variant(int64_t{1}) || found == Variant(int64_t{2}));
}

TEST(VariantIndex, ClearKeepsDefaultAndSorted)
{
    TVariantIndex index;
    index.SetDefault(int64_t{-1});
    index.Add("x", int64_t{2});
    // This lookup sorts the index before Clear. Clear leaves Sorted true and keeps the default of
    // -1.
    index.GetValue("x");
    index.Clear();
    EXPECT_EQ(index.Count(), 0);
    EXPECT_TRUE(index.Sorted());
    EXPECT_EQ(index.GetValue("x"), Variant(int64_t{-1}));
}

TEST(VariantIndex, OneItemAndTwoDescendingItemsAreFound)
{
    TVariantIndex one;
    one.Add("only", int64_t{1});
    EXPECT_EQ(one.GetValue("only"), Variant(int64_t{1}));
    EXPECT_TRUE(IsNull(one.GetValue("other")));

    TVariantIndex two;
    two.Add("z", int64_t{26});
    // Added out of order, so the first lookup has to sort them; Sorted turning true shows that it
    // did.
    two.Add("a", int64_t{1});
    EXPECT_FALSE(two.Sorted());
    EXPECT_EQ(two.GetValue("a"), Variant(int64_t{1}));
    EXPECT_TRUE(two.Sorted());
    EXPECT_EQ(two.GetValue("z"), Variant(int64_t{26}));
}

TEST(CompareKeys, OrdinalUnsignedBytesWithPrefixSmaller)
{
    // 'Z' is 0x5A and 'a' is 0x61, so the order is by byte value, not case-folded.
    EXPECT_LT(CompareKeys("Z", "a"), 0);
    EXPECT_LT(CompareKeys("ab", "abc"), 0);
    EXPECT_GT(CompareKeys("\xC3\xA9", "z"), 0) << "bytes compare as unsigned";
    EXPECT_EQ(CompareKeys("", ""), 0);
    EXPECT_LT(CompareKeys("", "a"), 0);
}

// Runs of adds and replacements, each followed by lookups, against a reference.
TEST(VariantIndex, AgreesWithAMultimapOverARandomSet)
{
    // The fixed seed makes the sequence of keys the same on every run.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> keyOf(0, 299);
    TVariantIndex index;
    index.SetDefault(int64_t{-1});
    std::multimap<std::string, int64_t> reference;
    // 7919 shares no factor with 1000, so the 300 draws map to 300 distinct keys scattered out of
    // numeric order, e.g. 1 gives "k919" and 2 gives "k838".
    auto keyText = [](int k) { return "k" + std::to_string(k * 7919 % 1000); };

    int stamp = 0;
    for (int batch = 0; batch < 20; ++batch) {
        for (int i = 0; i < 50; ++i, ++stamp) {
            const std::string key = keyText(keyOf(random));
            // SetValue on a key held twice changes one of them: kept to unique keys.
            if (i % 3 == 0 && reference.count(key) <= 1) {
                // The reference erases the key and then re-adds the new stamp below, mirroring a
                // replacement of a key held once or an append of an absent one.
                index.SetValue(key, int64_t{stamp});
                reference.erase(key);
            } else {
                index.Add(key, int64_t{stamp});
            }
            // Both branches record the new stamp in the reference.
            reference.emplace(key, stamp);
        }
        for (int probe = 0; probe < 50; ++probe) {
            const std::string wanted = keyText(keyOf(random));
            const Variant got = index.GetValue(wanted);
            auto [first, last] = reference.equal_range(wanted);
            // A probe passes if the key is absent and the default -1 came back, or if the value
            // equals any stamp stored for that key.
            bool matches = first == last && got == Variant(int64_t{-1});
            for (auto it = first; it != last; ++it)
                matches = matches || got == Variant(it->second);
            EXPECT_TRUE(matches) << wanted;
        }
    }
    EXPECT_EQ(static_cast<std::size_t>(index.Count()), reference.size());
}

// Appends its id to the shared log when destroyed, so the test can see the order of destruction.
struct Recorder {
    Recorder(std::vector<int>& log, int id) : log_(log), id_(id) {}
    ~Recorder() { log_.push_back(id_); }
    std::vector<int>& log_;
    int id_;
};

TEST(OwnerList, DestroysItsObjectsFirstToLast)
{
    std::vector<int> destroyed;
    {
        TOwnerList<Recorder> list;
        for (int id = 1; id <= 4; ++id)
            list.Add(std::make_unique<Recorder>(destroyed, id));
        EXPECT_EQ(list.Count(), 4);
        // operator[] is zero-based: index 2 holds the third object added, id 3.
        EXPECT_EQ(list[2].id_, 3);
        // The list owns the objects, so none is destroyed while it lives.
        EXPECT_TRUE(destroyed.empty());
    }
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3, 4}));
}

} // namespace
} // namespace k4

/*
 * Checks how the item library is read from JSON, how the items enabled for a match are chosen from
 * it, and how a record fills a grid item. Most tests build an ItemField, whose constructor
 * installs the item pieces in a scene, steps once and enables items with an empty disable list;
 * the record test needs no world and calls FromJson directly. Items are referred to by index into
 * the enabled list, so the order of names is checked as strictly as their content.
 */
#include "ItemFixture.h"

#include "engine/core/Resources.h"

#include <algorithm>
#include <set>

namespace
{

using namespace items_test;

TEST(ItemLibrary, LoadsEveryRecordButTheBaseTemplateInReverseFileOrder)
{
    ItemField f;
    const auto& all = f.items->itemDatabase.AllItems;
    ASSERT_GE(all.size(), 8u);
    EXPECT_EQ(f.items->FindItem("PU_BasePowerup"), nullptr);
    std::vector<std::string> files;
    // Cutting 5 characters removes ".json": "PU_DoubleUp.json" has 16 and leaves the 11 of
    // "PU_DoubleUp".
    for (const auto& n : engine::Resources::Current().List("ItemLibrary"))
        if (n != "PU_BasePowerup.json") files.push_back(n.substr(0, n.size() - 5));
    std::reverse(files.begin(), files.end());
    EXPECT_EQ(f.items->ItemNames(), files) << "every client must agree on the indices";

    // The set counts a template once however many items carry it, so adding an action template
    // means raising the count of 8 below.
    std::set<std::string> actions;
    for (const auto& d : all)
    {
        EXPECT_FALSE(d.itemName.empty());
        EXPECT_FALSE(d.icon.empty());
        EXPECT_TRUE(engine::Resources::Current().Exists("art/" + d.icon + ".svg")) << d.icon;
        EXPECT_FALSE(d.useSound.empty());
        EXPECT_GT(d.highlightColor.a, 0.f);
        for (const auto& a : d.ItemActions)
            actions.insert(a.actionTemplate);
    }
    EXPECT_EQ(actions.size(), 8u) << "every action is carried by some item";
}

TEST(ItemLibrary, BadRecordsAreRefusedWithAReason)
{
    std::string error;
    EXPECT_FALSE(BaseEquippableItem::FromJson("x", nlohmann::json::array(), &error));
    EXPECT_FALSE(BaseEquippableItem::FromJson("x", {{"targetType", "TARGET_SKY"}}, &error));
    // The same string is passed to each call, so it is read before the next refusal can write to
    // it.
    EXPECT_NE(error.find("targetType"), std::string::npos);
    EXPECT_FALSE(BaseEquippableItem::FromJson("x", {{"itemName", 3}}, &error));
    // One record mixes both accepted spellings of an enum, the number 2 and a name.
    auto d = BaseEquippableItem::FromJson("x", {{"targetType", 2}, {"targetTeam", "TEAM_ENEMY"}}, &error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->targetType, eItemTargetType::TARGET_HOUSE);
    EXPECT_EQ(d->itemName, "x") << "the asset name stands in for a missing display name";
}

TEST(ItemsManager, EnabledSubsetByNameInSinglePlayerAndByFlagsOnline)
{
    ItemField f;
    const auto names = f.items->ItemNames();
    const size_t n = names.size();

    f.items->UpdateEnabledItems(true, names, {});
    EXPECT_TRUE(f.items->enabledItems.empty()) << "a level disabling every powerup gets none";

    // The unknown name removes nothing, so n - 1 items stay and names[2] moves down to index 1.
    f.items->UpdateEnabledItems(true, {names[1], "NoSuchItem"}, {});
    ASSERT_EQ(f.items->enabledItems.size(), n - 1);
    EXPECT_EQ(f.items->enabledItems[0].assetName, names[0]);
    EXPECT_EQ(f.items->enabledItems[1].assetName, names[2]);

    // Flags are the inverse of the disable list: one per library item, true for enabled.
    const auto flags = f.items->ItemEnableListFromDisableList({names[0], names[n - 1]});
    ASSERT_EQ(flags.size(), n);
    EXPECT_FALSE(flags.front());
    EXPECT_FALSE(flags.back());
    EXPECT_TRUE(flags[1]);
    f.items->UpdateEnabledItems(false, {}, flags);
    ASSERT_EQ(f.items->enabledItems.size(), n - 2);
    EXPECT_EQ(f.items->enabledItems.front().assetName, names[1]);

    // One flag for the whole library enables names[0] alone, so index 1 is just past the end and
    // gives null, as -1 does.
    f.items->UpdateEnabledItems(false, {}, {true});
    ASSERT_EQ(f.items->enabledItems.size(), 1u) << "missing flags read as off";
    EXPECT_EQ(f.items->EnabledItem(1), nullptr);
    EXPECT_EQ(f.items->EnabledItem(-1), nullptr);
}

TEST(BaseItem, InitFillsTheGridItemWithAStableTypeAndTheHighlight)
{
    ItemField f;
    const BaseEquippableItem* d = f.items->FindItem("PU_DoubleUp");
    ASSERT_TRUE(d);
    engine::GameObject* go = f.world.Create("item");
    auto* si = go->AddComponent<Tessel::TslSlotItem>();
    auto* b = go->AddComponent<BaseItem>();
    // Init fills the TslSlotItem on the same object, so both components are added before it is
    // called.
    b->Init(d);
    EXPECT_EQ(si->Icon, d->icon);
    EXPECT_EQ(si->MaxStack, 1);
    EXPECT_EQ(si->Highlight, d->highlightColor);
    EXPECT_EQ(si->ItemTypeId, BaseItem::TypeIdOf(d->itemName));
    EXPECT_GT(si->ItemTypeId, 0);
    EXPECT_EQ(BaseItem::TypeIdOf("Double Up"), BaseItem::TypeIdOf("Double Up"));
    EXPECT_NE(BaseItem::TypeIdOf("Double Up"), BaseItem::TypeIdOf("Zoomies"));
}

} // namespace

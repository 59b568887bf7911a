#pragma once
// The player's progress, kept by the datastore under "GameDatabase" and changed in place by the
// game's components for the whole run.

#include <cstdint>
#include <vector>

// One character summoned onto the merge board.
struct GamingPredebutData {
    static constexpr const char* kTypeName = "GamingPredebutData";

    int32_t startStarAmount = 0;  // its star count
    int32_t slotIndex = 0;        // its slot on the board

    template <class V>
    void Visit(V& v) {
        v.Field("startStarAmount", startStarAmount);
        v.Field("slotIndex", slotIndex);
    }
    bool operator==(const GamingPredebutData&) const = default;
};

struct GameDatabase {
    static constexpr const char* kTypeName = "GameDatabase";

    int32_t GamingFinalLevel = 1;  // the level played next; one up per won level
    int32_t GamingBestScore = 0;
    bool GamingEnableVibrate = true;     // cleared at start-up on low-memory devices
    int32_t FixedViralSurveyScore = -1;  // -1 until the recommendation survey is answered (1..5)
    int32_t GamingMoney = 10;
    std::vector<int32_t> UpgradesNowLevelList;  // current level of each upgrade
    std::vector<bool> ShopItemsUnlockedList;    // per shop item
    int32_t ShopNowChooseItemIndex = 0;
    std::vector<GamingPredebutData> GamingPredebutsList;
    int32_t gameDBDataVersionNum = 0;  // layout version; 0 means never patched
    // Play-throughs of GamingFinalLevel lost or given up since it was reached; each one deals the
    // level anew. A win sets it back to 0; records from before it read 0.
    int32_t GamingLevelAttempt = 0;
    // The deal chosen ahead for that attempt (its candidate and seed), so a start lays the level out
    // without choosing again; -1 when none was chosen in time.
    int32_t GamingLevelDealCandidate = -1;
    int32_t GamingLevelDealSeed = 0;
    // The best stars (1 to 3) won on each level, level 1 first; 0 where a level was never won.
    // Records from before it read an empty list.
    std::vector<int32_t> GamingLevelStarsList;
    bool isVirginDb = true;

    // Stored texts match fields by these names, in this order.
    template <class V>
    void Visit(V& v) {
        v.Field("GamingFinalLevel", GamingFinalLevel);
        v.Field("GamingBestScore", GamingBestScore);
        v.Field("GamingEnableVibrate", GamingEnableVibrate);
        v.Field("FixedViralSurveyScore", FixedViralSurveyScore);
        v.Field("GamingMoney", GamingMoney);
        v.Field("UpgradesNowLevelList", UpgradesNowLevelList);
        v.Field("ShopItemsUnlockedList", ShopItemsUnlockedList);
        v.Field("ShopNowChooseItemIndex", ShopNowChooseItemIndex);
        v.Field("GamingPredebutsList", GamingPredebutsList);
        v.Field("gameDBDataVersionNum", gameDBDataVersionNum);
        v.Field("isVirginDb", isVirginDb);
        v.Field("GamingLevelAttempt", GamingLevelAttempt);
        v.Field("GamingLevelDealCandidate", GamingLevelDealCandidate);
        v.Field("GamingLevelDealSeed", GamingLevelDealSeed);
        v.Field("GamingLevelStarsList", GamingLevelStarsList);
    }
    bool operator==(const GameDatabase&) const = default;
};

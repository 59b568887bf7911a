#pragma once
// The merge board of summoned characters. Normal play holds the board without starting it: what
// the rest of the economy reaches of it is the summon price that every change of money sets back
// to its base, the label showing it and the skin redraw. A scene that lays out slots and templates
// and calls Init gets the whole board: paid summons onto the first empty slot, dragging with the
// finger, merging equal stars into the next, exchanging unequal ones, and the board kept in the
// player's record as (stars, slot) pairs.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "economy/PredebutController.h"
#include "economy/UICharacterController.h"
#include "economy/UISlotController.h"
#include "engine/Object.h"
#include "engine/Particles.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "shell/BaseGameScript.h"

class MergeHandler : public BaseGameScript {
    ENGINE_COMPONENT(MergeHandler)
  public:
    bool isDraggingCharacter = false;
    int NowSummonStar = 1;
    int NowSummonPrice = 100;
    int OriginalSummonPrice = 100;
    int LimitStarAmount = 11;
    std::shared_ptr<eng::Material> OriginalUICharacterMaterial;       // copied once per star colour
    std::vector<eng::Handle<UISlotController>> PlayerMergeSlotsList;  // index = slot index
    std::vector<eng::Handle<UICharacterController>> NowAllUICharactersList;
    std::vector<PredebutContent> NowLevelPlayerPredebutsList;
    std::vector<eng::Rgba> PlayerStarColorsList;  // star count n at n − 1
    std::vector<std::shared_ptr<eng::Material>> NowPlayerStarMaterialsList;
    eng::Handle<eng::Text> SummonPriceText;  // the summon price in plain decimal
    eng::Handle<eng::ParticleSystem> MergedParticle;
    eng::Handle<eng::ParticleSystem> ChangePositionParticle;
    eng::Handle<eng::GameObject> PlayerMergeSlotObj;
    eng::Handle<eng::GameObject> UICharacterTemplate;
    eng::Handle<eng::GameObject> PredebutTemplate;
    eng::Handle<UICharacterController> nowDraggingCharacterController;
    eng::Handle<UICharacterController> nowMergeTargetUICharacterController;
    eng::Handle<UISlotController> nowStayEmptySlotController;

    // The release trace lines, one per outcome.
    static constexpr const char* kReleaseNoDrag = "放開角色後發現沒有正常的拖曳到角色，出錯啦";
    static constexpr const char* kReleaseNoCharacter = "放開角色後沒有放開的對象，出錯啦";
    static constexpr const char* kReleaseMoved = "放開角色後，移動到另一個空的slot";
    static constexpr const char* kReleaseMerge = "放開角色後，merge的對象吻合，準備merge";
    static constexpr const char* kReleaseExchange = "放開角色後，merge的對象跟自己星數不同，交換位置";
    static constexpr const char* kReleaseAtLimit = "放開角色後，merge的對象星數已經達上限，回到原位";
    static constexpr const char* kReleaseBack = "放開角色後沒有可以merge的對象，回到原位";

    void Init() override;
    bool IsStarted() const { return started_; }

    void DoClickButtonPlayerCharacterSpawn();
    bool DoRandomSpawnPlayerCharacter();
    int DoGetEmptyPlayerSlotIndex() const;
    PredebutController* DoSpawnPredebutCharacter(const PredebutContent& content);
    void DoLevelPredebutSpawn();
    void DoLoadPredebutData();
    void DoSavePredebutData();
    // Redraws every character on the board with the chosen skin.
    void DoRefreshCharacterSkin();

    void DoMouseEnterEmptySlot(UISlotController* slot);
    void DoMouseExitSlot(UISlotController* slot);
    void DoMouseEnterMergeTarget(UICharacterController* character);
    void DoMouseExitMergeTarget(UICharacterController* character);
    void DoClickUICharacter();
    void DoMouseDownDragCharacter(UICharacterController* character);
    void DoMoveDraggingCharacter(eng::Vec3 mousePosition);
    void OnInputUp(eng::GameObject* sender);
    void DoMouseUpReleaseCharacter();
    void DoMergeCharacter();
    void DoExchangeCharacter();
    void OnResetGame(eng::GameObject* sender);

    // The slot index of `slot` on the board, or −1.
    int SlotIndexOf(const UISlotController* slot) const;
    // The stored records that can stand on this board: the first record for each slot in range,
    // with a displayable star count. The rest are reported as warnings and left out.
    std::vector<PredebutContent> ValidRecords(const std::vector<PredebutContent>& records) const;
    // The highest star count a character can show: the limit, and no more than the colours built.
    int DisplayableStarLimit() const;

    // The current level's root and its targets object, where pads and characters hang.
    static eng::GameObject* LevelRoot();
    static eng::GameObject* LevelTargets();

  private:
    void ClearReferences();
    void PlayAt(const eng::Handle<eng::ParticleSystem>& effect, eng::Vec3 position);
    static void Trace(std::string_view message);
    bool started_ = false;
};

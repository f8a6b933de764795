#pragma once
// FirstMatchHints: three short prompts over a new player's first story match -
// how to spell a word, how a word's first letter picks its lane, and what troops do
// at a house - each shown once in the player's life and remembered in the save
// file (section "first_hints"), so a restart or the next level does not repeat
// them. A tap on a prompt puts it away. Main thread only.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/profile/SaveSection.h"

#include <array>
#include <string>

namespace engine::ui
{
class Image;
class Text;
} // namespace engine::ui

namespace lexiclaw
{

class Troop;

class FirstMatchHints : public engine::Component, public SaveSection
{
  public:
    static constexpr const char* kSaveId = "first_hints";

    enum class Hint
    {
        Spell,    ///< drag across the tiles
        Lane,     ///< the first letter picks the lane
        HouseHit, ///< troops that reach a house hurt it
    };
    static constexpr int kHintCount = 3;

    /// The card, its text and the ring that points at what the text is about.
    engine::Ref<engine::GameObject> card;
    engine::Ref<engine::ui::Text> text;
    engine::Ref<engine::GameObject> pointer;
    /// Seconds a prompt stays when nothing the player does puts it away sooner.
    float showSeconds = 7.f;

    std::string SaveId() const override { return kSaveId; }
    SaveJson Save() override;
    bool LoadSave() override;

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    /// Whether `hint` has been shown to this player (in any match).
    bool Seen(Hint hint) const { return m_seen[size_t(hint)]; }
    /// The prompt up now, if any.
    bool Showing(Hint hint) const { return m_showing && m_current == hint; }
    /// The words a prompt says.
    static std::string TextOf(Hint hint);

  private:
    void Show(Hint hint, engine::Vec2 cardAt, engine::Vec2 pointAt);
    void Hide();
    bool Applies() const;

    std::array<bool, kHintCount> m_seen{};
    bool m_showing = false;
    Hint m_current = Hint::Spell;
    float m_hideAt = 0.f;
    size_t m_wordsAtShow = 0;
    bool m_registered = false;
    /// The crowd the lane prompt's ring follows while it is up.
    engine::Ref<Troop> m_followed;
};

} // namespace lexiclaw

/*
 * Builds and runs a card that lists a finished match deal by deal. BuildWordsPage creates the
 * hidden page and a separate button that opens it. Open takes a fresh review into m_review, and
 * Fill turns that into text rows under the scroll list's content. The rows are rich text, so
 * colours travel as hex tags inside the strings. The list and summary references are assigned
 * after the component is added, and Fill does nothing without a list and its content.
 */
#include "game/match/ui/WordsPage.h"

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiFactory.h"
#include "game/match/UsedWordManager.h"
#include "game/ui/Accessibility.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;

namespace
{

constexpr float kCardWidth = 1000.f;
constexpr float kRowWidth = kCardWidth - 100.f;

/// One row of the list; a long definition wraps and the row grows to hold it.
Text* Row(Transform& content, const std::string& text, float size, Color color, bool bold = false)
{
    // The accessibility scale is applied before anything is measured, so the wrapping and the row
    // height below follow the enlarged text.
    Text* t = CreateText(content, "Row", text, size * Accessibility::Current().TextScale(), color);
    t->SetAlign(TextAlign::Left);
    t->SetRichText(true);
    t->SetBold(bold);
    t->wrap = true;
    const float line = t->fontSize() * 1.3f;
    // The width has to be set before the layout is read, because the wrapped height depends on it.
    // With a font size of 36 a single line is 46.8 high; a block measured at 90 makes the row 96,
    // while a short one keeps the 46.8.
    RectOf(t->gameObject()).SetSize({kRowWidth, line});
    const float h = t->layout().blockSize().y;
    RectOf(t->gameObject()).SetSize({kRowWidth, std::max(line, h + 6.f)});
    return t;
}

std::string Hex(Color c)
{
    // Clamping keeps each channel within two hex digits: 0.5 becomes 127.5, rounds to 128 and
    // prints as 80, and 1.2 prints as FF.
    const auto b = [](float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return fmt::format("#{:02X}{:02X}{:02X}", b(c.r), b(c.g), b(c.b));
}

std::string WordRow(const ReviewWord& w, const std::string& who, Color whoColor)
{
    const std::string gloss = w.definition.empty() ? "<color=#8A7868>(no definition)</color>" : w.definition;
    return fmt::format("<color={}><b>{}</b></color> <b>{}</b> <size=-8>{}</size>  {}", Hex(whoColor), who,
                       w.word, w.baseScore, gloss);
}

} // namespace

void WordsPage::Open()
{
    // The review must be replaced before Fill, which reads only m_review for its deals. The scroll
    // position is reset last, once the new rows exist and the page is active.
    m_review = BuildCurrentWordsReview();
    Fill();
    gameObject().SetActive(true);
    if (ScrollList* l = list.Get()) l->SetNormalizedPosition({0.f, 0.f});
}

void WordsPage::Close()
{
    gameObject().SetActive(false);
}

bool WordsPage::IsOpen() const
{
    // This is also false when the page itself is active but a parent, such as the end screen, is
    // hidden.
    return gameObject().activeInHierarchy();
}

std::vector<std::string> WordsPage::RowTexts() const
{
    std::vector<std::string> out;
    const ScrollList* l = list.Get();
    const RectTransform* content = l ? l->content.Get() : nullptr;
    if (!content) return out;
    // Inactive children are skipped, which leaves out old rows that Fill has hidden but that still
    // await destruction.
    for (const Transform* child : content->gameObject().transform().children())
        if (const Text* t = child->gameObject().GetComponent<Text>(); t && child->gameObject().activeSelf())
            out.push_back(t->text());
    return out;
}

void WordsPage::Fill()
{
    ScrollList* l = list.Get();
    RectTransform* content = l ? l->content.Get() : nullptr;
    if (!content) return;
    // Destruction waits for the frame's end; hidden now, the old rows take no room
    // in the column the new ones are laid out in.
    const std::vector<Transform*> old = content->gameObject().transform().children();
    for (Transform* child : old)
    {
        child->gameObject().SetActive(false);
        Destroy(&child->gameObject());
    }

    const UiStyle& style = UiStyle::Default();
    const UsedWordManager* used = UsedWordManager::Instance();
    const int me = UsedWordManager::LocalPlayerNumber();
    // Without a UsedWordManager the style's link and danger colours stand in, so the summary and
    // the rows still agree on who is who.
    const Color mine = used ? used->localPlayerColor : style.link;
    const Color theirs = used ? used->enemyPlayerColor : style.danger;
    if (Text* s = summary.Get())
        s->SetText(m_review.empty()
                       ? "No deal was played."
                       : fmt::format("<color={}><b>You</b></color> and <color={}><b>them</b></color>, "
                                     "deal by deal, and what nobody found",
                                     Hex(mine), Hex(theirs)));
    Transform& rows = content->gameObject().transform();
    for (size_t i = 0; i < m_review.size(); ++i)
    {
        const ReviewDeal& d = m_review[i];
        std::string tiles;
        // Puts a space between letters but none at the ends: C, A, T gives "C A T".
        for (char c : d.letters)
        {
            if (!tiles.empty()) tiles.push_back(' ');
            tiles.push_back(c);
        }
        Row(rows, fmt::format("Deal {}  <color={}>{}</color>", i + 1, Hex(style.primary), tiles), 46.f,
            style.ink, true);
        if (d.played.empty()) Row(rows, "<color=#8A7868>No word played</color>", 36.f, style.ink);
        for (const ReviewWord& w : d.played)
        {
            // Every player number other than the local one is shown as "Them".
            const bool isMine = w.player == me;
            Row(rows, WordRow(w, isMine ? "You" : "Them", isMine ? mine : theirs), 36.f, style.ink);
        }
        // The heading appears only when there are missed words to follow it, whereas a deal
        // without played words gets a row saying so.
        if (!d.missed.empty()) Row(rows, "Nobody found:", 34.f, style.link, true);
        for (const ReviewWord& w : d.missed)
            Row(rows, WordRow(w, "·", style.link), 34.f, style.ink);
    }
}

GameObject* BuildWordsPage(Transform& endScreen, Transform& buttonRow, Vec2 buttonSize, Vec2 buttonPos)
{
    const UiStyle& style = UiStyle::Default();
    GameObject* page = CreateElement(endScreen, "WordsPage");
    RectOf(*page).Stretch();
    Image* shade = page->AddComponent<Image>();
    shade->color = style.backdrop;
    GameObject* card = CreatePanel(page->transform(), "Card", {kCardWidth, 1760.f});
    RectOf(*card).SetFixed({0.5f, 0.5f}, {kCardWidth, 1760.f}, {});
    Transform& t = card->transform();
    Text* title = CreateText(t, "Title", "<b>Words</b>", style.titleSize, style.ink);
    title->SetRichText(true);
    title->SetAlign(TextAlign::Center);
    RectOf(title->gameObject()).SetFixed({0.5f, 1.f}, {900.f, 100.f}, {0.f, -80.f});
    Text* summary = CreateText(t, "Summary", "", 34.f, style.ink);
    summary->SetRichText(true);
    summary->SetAlign(TextAlign::Center);
    summary->wrap = false;
    MakeGrowable(*summary, 900.f);
    RectOf(summary->gameObject()).SetFixed({0.5f, 1.f}, {900.f, 60.f}, {0.f, -160.f});
    ScrollList* list = CreateScrollList(t, "List", {kCardWidth - 60.f, 1360.f}, 10.f);
    RectOf(list->gameObject()).SetFixed({0.5f, 1.f}, {kCardWidth - 60.f, 1360.f}, {0.f, -880.f});
    // A flick through a long arcade run should not take a dozen swipes.
    list->wheelSensitivity = 2.f;
    Button* back = CreateButton(t, "Back", "Back", ButtonKind::Secondary, {400.f, 120.f});
    if (Text* label = back->label.Get()) MakeGrowable(*label, 360.f);
    RectOf(back->gameObject()).SetFixed({0.5f, 0.f}, {400.f, 120.f}, {0.f, 100.f});

    auto* view = page->AddComponent<WordsPage>();
    view->list = list;
    view->summary = summary;
    // Both click handlers capture this reference and test it before use, so neither relies on a
    // raw pointer to the page.
    const Ref<WordsPage> ref(view);
    back->onClick.Add(
        [ref]
        {
            if (ref) ref->Close();
        });
    page->SetActive(false);

    // The opening button sits under buttonRow, not under the page, so hiding the page does not
    // hide the way back into it.
    Button* open = CreateButton(buttonRow, "Words", "Words", ButtonKind::Secondary, buttonSize);
    if (Text* label = open->label.Get()) MakeGrowable(*label, buttonSize.x - 36.f);
    RectOf(open->gameObject()).anchoredPosition = buttonPos;
    open->onClick.Add(
        [ref]
        {
            if (ref) ref->Open();
        });
    return &open->gameObject();
}

} // namespace lexiclaw

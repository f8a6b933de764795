#include "game/story/PageTurn.h"

#include "engine/core/Ease.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/ui/Accessibility.h"

#include <algorithm>
#include <cmath>

namespace lexiclaw::story
{

using engine::GameObject;
using engine::Transform;
using engine::ui::Image;
using engine::ui::RectOf;
using engine::ui::RectTransform;

namespace
{
constexpr float kPi = 3.14159265f;
/// How far the page art's dark frame reaches in from the page's edge.
constexpr float kFrameInset = 36.f;
} // namespace

void PageTurnAnimation::Turn(GameObject& outgoing)
{
    Finish();
    GameObject* l = leaf.Get();
    if (!l || outgoing.transform().parent() != &transform()) return;
    if (GameObject* o = overlay.Get()) o->SetActive(true);
    RectTransform& rt = RectOf(outgoing);
    const engine::Vec2 size = rt.rect().Size();
    outgoing.transform().SetParent(&l->transform(), false);
    outgoing.transform().SetAsFirstSibling(); // under the crease
    // Full size and still: the leaf narrows over it, the page itself does not move.
    m_pagePivot = rt.pivot;
    rt.anchorMin = rt.anchorMax = {0, 0.5f};
    rt.pivot = {0, 0.5f};
    rt.sizeDelta = size;
    rt.anchoredPosition = {0, 0};
    m_page = engine::Ref<GameObject>(&outgoing);
    m_t = 0.f;
    m_held = false;
    Apply();
}

void PageTurnAnimation::Finish()
{
    if (GameObject* page = m_page.Get();
        page && !page->isDestroyPending() && !gameObject().isDestroyPending())
    {
        RectOf(*page).pivot = m_pagePivot;
        page->transform().SetParent(&transform(), false); // the stack's layout places it again
    }
    m_page = {};
    m_t = 0.f;
    m_held = false;
    if (GameObject* o = overlay.Get(); o && !o->isDestroyPending()) o->SetActive(false);
}

void PageTurnAnimation::SetProgress(float t)
{
    if (!m_page) return;
    m_t = std::clamp(t, 0.f, 1.f);
    m_held = true;
    Apply();
}

void PageTurnAnimation::Update()
{
    if (!m_page || m_held) return;
    // With reduced motion the next page is simply there: no fold to watch.
    const bool still = turnTime <= 0.f || Accessibility::Current().reducedMotion;
    m_t += still ? 1.f : engine::Time::deltaTime() / turnTime;
    if (m_t >= 1.f)
        Finish();
    else
        Apply();
}

void PageTurnAnimation::OnDisable()
{
    if (!gameObject().isDestroyPending()) Finish();
}

void PageTurnAnimation::Apply()
{
    GameObject* l = leaf.Get();
    GameObject* o = overlay.Get();
    if (!l || !o) return;
    const float w = RectOf(*o).rect().w;
    // The page's right edge travels from the right of the page to a page-width left
    // of the spine; the fold lies half-way between it and the spine side it left.
    const float e = engine::Evaluate(engine::Ease::InOutSine, m_t);
    const float edgeX = w - 2.f * w * e;
    const float fold = w * (1.f - e);
    const float flapLeft = std::max(edgeX, 0.f);
    const float lift = std::sin(e * kPi); // 0 flat, 1 standing half-way up
    RectOf(*l).sizeDelta.x = fold;
    if (Image* c = crease.Get()) RectOf(c->gameObject()).sizeDelta.x = std::min(fold, 30.f + 90.f * lift);
    if (Image* f = flap.Get())
    {
        RectTransform& rt = RectOf(f->gameObject());
        rt.anchoredPosition.x = flapLeft;
        rt.sizeDelta.x = std::max(fold - flapLeft, 0.f);
        f->gameObject().SetActive(fold - flapLeft > 0.5f);
    }
    if (Image* sh = shadow.Get())
    {
        RectTransform& rt = RectOf(sh->gameObject());
        rt.anchoredPosition.x = fold;
        rt.sizeDelta.x = 30.f + 220.f * lift;
        sh->color.a = 0.3f + 0.7f * lift;
    }
}

void PageTurnCatcher::OnPointerDown(engine::ui::PointerEventData&)
{
    if (PageTurnAnimation* a = animation.Get()) a->Finish();
}

PageTurnAnimation* AddPageTurn(GameObject& comicRoot, GameObject& pages)
{
    const RectTransform& stackRect = RectOf(pages);
    // A clear sheet over the page stack: it takes every press while a page turns.
    Image* overlay =
        engine::ui::CreateImage(comicRoot.transform(), "PageTurn", "", {10, 10}, engine::Color{0, 0, 0, 0});
    RectTransform& ort = RectOf(overlay->gameObject());
    ort.anchorMin = stackRect.anchorMin;
    ort.anchorMax = stackRect.anchorMax;
    ort.pivot = stackRect.pivot;
    ort.sizeDelta = stackRect.sizeDelta;
    ort.anchoredPosition = stackRect.anchoredPosition;

    // Turning happens inside the page's rectangle only.
    overlay->gameObject().AddComponent<engine::ui::RectMask>();

    auto leftStrip = [](Transform& parent, const char* name, const std::string& sprite)
    {
        Image* img = engine::ui::CreateImage(parent, name, sprite, {40, 10});
        img->raycastTarget = false;
        RectTransform& rt = RectOf(img->gameObject());
        rt.anchorMin = {0, 0};
        rt.anchorMax = {0, 1};
        rt.pivot = {0, 0.5f};
        // Inside the page art's frame, top and bottom.
        rt.sizeDelta = {40, -2.f * kFrameInset};
        return img;
    };
    Image* shadow = leftStrip(overlay->transform(), "Shadow", "story/page-shadow");

    GameObject* leaf = engine::ui::CreateElement(overlay->transform(), "Leaf");
    RectTransform& lrt = RectOf(*leaf);
    lrt.anchorMin = {0, 0};
    lrt.anchorMax = {0, 1};
    lrt.pivot = {0, 0.5f};
    lrt.sizeDelta = {stackRect.rect().w, 0};
    leaf->AddComponent<engine::ui::RectMask>();
    // The turning page shows, but the press goes to the sheet beneath it.
    auto* group = leaf->AddComponent<engine::ui::CanvasGroup>();
    group->blocksRaycasts = false;
    group->interactable = false;

    // The crease darkens the flat part into the fold: the shadow strip, mirrored, at the leaf's right.
    Image* crease = engine::ui::CreateImage(leaf->transform(), "Crease", "story/page-shadow", {40, 10});
    crease->raycastTarget = false;
    crease->flipX = true;
    crease->color.a = 0.6f;
    RectTransform& crt = RectOf(crease->gameObject());
    crt.anchorMin = {1, 0};
    crt.anchorMax = {1, 1};
    crt.pivot = {1, 0.5f};
    crt.sizeDelta = {40, 0};

    Image* flap = leftStrip(overlay->transform(), "Flap", "story/page-back");

    auto* anim = pages.AddComponent<PageTurnAnimation>();
    anim->leaf = leaf;
    anim->overlay = &overlay->gameObject();
    anim->crease = crease;
    anim->flap = flap;
    anim->shadow = shadow;
    overlay->gameObject().AddComponent<PageTurnCatcher>()->animation = anim;
    overlay->gameObject().SetActive(false);
    return anim;
}

} // namespace lexiclaw::story

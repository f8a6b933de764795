#pragma once
// Comics are JSON files under data/Story/, one per story piece (named by a level
// file's "StoryPrefab", plus "Chapter_Ending"). This builds one into UI objects:
//
//   { "name": "...", "skipButton": true,
//     "cover": { "title": "...", "art": "story/...", "button": "Open",        (optional)
//                "panels": [ ... as on a page ] },
//     "pages": [ {
//        "background": "story/bg-woods",       sprite filling the page
//        "autoTurn": 4,                        seconds until the page turns itself
//        "tutorialStep": 0,                    analytics step sent when the page starts
//        "music": "bkg-music",                 looping music from the page's start
//        "panels":   [ { "art", "rect": [x, y, w, h], "flip", "name", "anim", "at", "sound" } ],
//        "captions": [ { "text", "rect", "at" } ],
//        "bubbles":  [ { "text", "rect", "tail": "left|right|none", "shout", "at" } ],
//        "events":   [ { "at", "sound", "music", "animate": "<panel name>" } ],
//        "miniScene": { "type": "signature|mood|fish|twoLetter|choices|madlibs", ... },
//        "strip": { "rect", "button": "More",        a scrolling strip of panels (one
//                   "panels": [ { "background",      per comic); rectangles inside a
//                     "panels", "captions", "bubbles" } ] },   panel are in its units
//        "button": "Next" } ] }
//
// Rectangles are in page units (1080 × 1920), from the top-left corner. A piece with
// "at" appears that many seconds after its page starts (a story event); without it,
// it is there from the start.
#include <nlohmann/json.hpp>

#include <string>

namespace engine
{
class GameObject;
class Transform;
} // namespace engine

namespace lexiclaw::story
{

inline constexpr float kPageWidth = 1080.f;
inline constexpr float kPageHeight = 1920.f;

/// Builds the comic described by `doc` under `parent`; null (and a log line naming
/// `name`) when `doc` has no pages.
engine::GameObject* BuildComic(engine::Transform& parent, const nlohmann::json& doc, const std::string& name);
/// Reads "Story/<name>.json" from the game data (`resource` is "Story/<name>") and builds it.
engine::GameObject* LoadComic(engine::Transform& parent, const std::string& resource);

} // namespace lexiclaw::story

#pragma once
// Inside the renderer: the SDL objects behind one render target and its caches.
// Only engine/gfx sources include this.
#include "engine/gfx/Fonts.h"
#include "engine/gfx/Renderer.h"

#include <SDL.h>

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

struct Renderer::Impl
{
    SDL_Renderer* sdl = nullptr;
    SDL_Surface* surface = nullptr; ///< offscreen target (owned), else null
    SDL_Window* window = nullptr;   ///< windowed target (not owned), else null
    bool imgInit = false;

    struct SvgSource
    {
        bool ok = false;
        std::string bytes;
        Vec2 natural; ///< canvas units at scale 1
    };
    std::unordered_map<std::string, SvgSource> svgs;
    std::unordered_set<std::string> reported; ///< sprite names whose failure was logged

    struct Raster
    {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        uint64_t lastFrame = 0;
        size_t bytes = 0;
    };
    std::unordered_map<std::string, Raster> rasters; ///< key: name + "@" + w + "x" + h
    size_t rasterBytes = 0;

    struct RunTexture
    {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        int ascentPx = 0;
    };
    struct TextEntry
    {
        uint64_t version = 0;
        float scale = 0;
        const void* fonts = nullptr;
        std::vector<RunTexture> runs;
        uint64_t lastFrame = 0;
    };
    std::unordered_map<uint64_t, TextEntry> texts;

    SDL_Texture* checker = nullptr; ///< the missing-art placeholder
    SDL_Texture* disc = nullptr;    ///< a smooth white disc for circles, joints and particles
    std::unique_ptr<Fonts> ownFonts; ///< when no engine provides one
    std::vector<Rect> clips;
    uint64_t frame = 0;

    ~Impl();
    void DestroyTextures();
    /// Frees every SDL object now (the window is closing); later draws do nothing.
    void Release();
};

struct RendererAccess
{
    /// A renderer over an existing SDL renderer (a window's); `impl->sdl` must be set.
    static std::unique_ptr<Renderer> Make(std::unique_ptr<Renderer::Impl> impl, int widthPx, int heightPx);
};

} // namespace engine

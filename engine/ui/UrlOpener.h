#pragma once
// Opens an external address (a web page or a mail draft) with the desktop's
// handler. Only http, https and mailto addresses are opened; anything else (file:,
// javascript:, a bare path, text with spaces or control characters) is refused and
// logged. The address is handed to xdg-open as one argument, never through a shell.
//
// One per engine (a service); tests put their own in with SetService<UrlOpener>.
#include <memory>
#include <string>
#include <string_view>

namespace engine
{
class Engine;
}

namespace engine::ui
{

class UrlOpener
{
  public:
    virtual ~UrlOpener() = default;

    /// True when the address may be opened (see above).
    static bool IsAllowed(std::string_view url);
    /// The engine's opener, the desktop one unless replaced.
    static UrlOpener& Of(Engine& engine);

    /// Opens `url` if it is allowed; false when refused or the handler could not start.
    bool Open(const std::string& url);

  protected:
    /// Starts the handler for an allowed address.
    virtual bool Launch(const std::string& url);
};

} // namespace engine::ui

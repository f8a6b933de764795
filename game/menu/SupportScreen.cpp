// Help & Support, opened from the settings: contact, reports, links and the delete button.
#include "game/menu/MenuScreens.h"

#include "game/menu/CustomerServiceUtil.h"
#include "game/menu/MainMenuManager.h"
#include "game/menu/MainMenuNetwork.h"
#include "game/menu/MenuScreenKit.h"
#include "game/menu/UIController.h"

namespace lexiclaw
{

using namespace engine;
using namespace engine::ui;
using namespace menukit;

// Builds the screen once, top to bottom. The util component sits on the screen's own object, and
// the link buttons reach it through the call helper, while Delete and Back carry their own
// handlers.
void BuildSupportScreen(const MenuScreenContext& ctx)
{
    Transform& sroot = ctx.screens;
    const Ref<MainMenuManager> m(ctx.menu);
    Transform& s = NewScreen(sroot, "support");
    Title(s, "Help & Support");
    auto* cs = s.gameObject().AddComponent<CustomerServiceUtil>();
    cs->versionLabel =
        Label(s, "Version", CustomerServiceUtil::VersionText(), 40.f, S().cream, {0.f, 640.f}, {800.f, 70.f});
    // The handlers outlive this function, so they hold a Ref and test it at tap time. A tap after
    // the component is gone then does nothing.
    const Ref<CustomerServiceUtil> util(cs);
    // Turns a member function of the util into a handler without arguments, so each button below
    // names just the method it runs.
    auto call = [util](void (CustomerServiceUtil::*fn)())
    {
        return [util, fn]
        {
            if (util) (util.Get()->*fn)();
        };
    };
    const Vec2 size{760.f, 150.f};
    Btn(s, "ContactSupport", "Contact Support", ButtonKind::Primary, {0.f, 460.f},
        call(&CustomerServiceUtil::OpenSupportEmail), size);
    Btn(s, "ReportAbuse", "Report Abuse", ButtonKind::Secondary, {0.f, 285.f},
        call(&CustomerServiceUtil::OpenAbuseReportEmail), size);
    Btn(s, "PrivacyPolicy", "Terms & Privacy", ButtonKind::Secondary, {0.f, 110.f},
        call(&CustomerServiceUtil::OpenPrivacyPolicyLink), size);
    Btn(s, "AppPage", "Lexiclaw on the Web", ButtonKind::Secondary, {0.f, -65.f},
        call(&CustomerServiceUtil::OpenZantoroGameStoreLink), size);
    Btn(s, "Shop", "Board Game Shop", ButtonKind::Secondary, {0.f, -240.f},
        call(&CustomerServiceUtil::OpenQVBoardGameLink), size);
    // The buttons above step down by 175 at a height of 150, leaving gaps of 25. This one drops by
    // 260, which keeps the destructive button away from the links.
    Button* del = Btn(s, "Delete", "Delete My Data", ButtonKind::Danger, {0.f, -500.f},
                      [m]
                      {
                          if (m) m->OnClick_ShowDeleteUserProfilePanel();
                      });
    // Hidden until a signed-in player opens the screen: there is no account to delete before.
    del->gameObject().SetActive(false);
    // The component keeps the hidden button's object, so it can still be reached to be shown
    // later.
    cs->deleteAccountButton = &del->gameObject();
    Btn(s, "Back", "Back", ButtonKind::Secondary, {0.f, -780.f}, BackScreen, {400.f, 140.f});
}

} // namespace lexiclaw

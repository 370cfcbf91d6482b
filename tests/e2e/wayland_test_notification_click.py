"""A click on a page's notification on GNOME's compositor brings back the minimised window
with the focus: the service hands on the token the compositor made for the click, then the
default action, as GNOME Shell does."""

import desktop
import wayland_desktop
from desktop import check, start_app, wait_for
from test_page_bridge import notification_service
from wayland_desktop import CompositorLog, Launcher, main_window_of

PAGE = """<p>Roasting</p>
<button id="later" onclick="
  webkit.messageHandlers.notify.postMessage({title: 'Roast done', body: 'Batch 7'});
">Later</button>"""


def test_a_click_on_a_notification_brings_back_the_minimised_window():
    with notification_service() as calls:
        log = CompositorLog()
        app = start_app({"EMBERLY_PROJECT": desktop.page_server_project(PAGE)})
        app.wait_for_page_text("Roasting")
        main = main_window_of(log)
        # Pressed once the window is minimised, however long that takes on a busy machine.
        app.activate_action("minimize", wait=True)
        wait_for(lambda: log.hidden(main), "the window to be minimised", until=lambda i: i is True)
        desktop.do_action(app.element("later"), "press", "click", "activate")
        wait_for(lambda: [c for c in calls() if c["call"] == "Notify"], "the notification",
                 timeout=30)

        # The user's click, as the compositor sees it, and the token it gives for it.
        launcher = Launcher()
        with open(calls.token_file, "w", encoding="utf-8") as f:
            f.write(launcher.startup_id())
        calls.click()
        wait_for(lambda: any(c["call"] == "click" for c in calls()), "the click to be sent")
        wait_for(lambda: (log.hidden(main), log.focused()),
                 "the window to come back with the focus", until=lambda s: s == (False, main))
        check(not log.asked_for_attention(main),
              "the window is raised, not only asking for attention")
        launcher.close()


if __name__ == "__main__":
    wayland_desktop.check_wayland()
    desktop.run_cases(test_a_click_on_a_notification_brings_back_the_minimised_window)

/*
 * Switches the X connection that Qt already holds to detectable auto-repeat through XKB; built
 * without GARDEROBE_HAVE_XCB_XKB, the function is empty.
 */
#include "KeyRepeat.h"

#include <QGuiApplication>

#ifdef GARDEROBE_HAVE_XCB_XKB
#include <cstdlib>
#include <xcb/xcb.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

void UseDetectableAutoRepeat() {
#ifdef GARDEROBE_HAVE_XCB_XKB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Without an application object, or where Qt runs on another platform plugin, there is no
    // connection to ask.
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_xkb_per_client_flags_cookie_t cookie = xcb_xkb_per_client_flags(
        connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
        XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    // The reply is the caller's to free, null included.
    std::free(xcb_xkb_per_client_flags_reply(connection, cookie, nullptr));
#endif
}

/*
 * Thin helpers over the xcb connection that Qt already holds. Each call fetches the connection
 * afresh and returns a neutral value when Qt does not run on xcb: null, XCB_NONE or empty. Atom
 * names are interned once and cached for the process. Property reads go through two private
 * readers that check the reply's type and size before touching its bytes. Writes and client
 * messages are flushed at once, and sync() blocks on a round trip.
 */
#include "x11_support.h"

#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <cstdlib>
#include <memory>

namespace orvi::x11 {

namespace {
// Replies from xcb are allocated with malloc and belong to the caller; this wrapper frees them
// with std::free when it goes out of scope.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T *r) {
    return Reply<T>(r, &std::free);
}
} // namespace

xcb_connection_t *connection() {
    // qGuiApp is null before the QGuiApplication exists, and the native interface is null under
    // any other platform plugin; both cases give a null connection.
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

xcb_window_t root() {
    xcb_connection_t *c = connection();
    if (!c) return XCB_NONE;
    // Qt opens the default screen of the display.
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // it.rem counts the screens left in the setup; with none, XCB_NONE comes back instead of
    // reading past the list.
    return it.rem ? it.data->root : XCB_NONE;
}

xcb_atom_t atom(const char *name) {
    // Cached by name for the whole process, so a name costs a round trip only once; XCB_NONE
    // results are not stored and are asked for again next time.
    static QHash<QByteArray, xcb_atom_t> known;
    const QByteArray key(name);
    if (auto it = known.constFind(key); it != known.constEnd()) return *it;
    xcb_connection_t *c = connection();
    if (!c) return XCB_NONE;
    // only_if_exists is 0, so the server creates the atom when it is missing; the reply call
    // blocks until the server answers.
    auto r = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(key.size()), name), nullptr));
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    if (a != XCB_NONE) known.insert(key, a);
    return a;
}

bool isWaylandSession() {
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE").compare(u"wayland", Qt::CaseInsensitive) == 0;
}

namespace {
xcb_window_t windowProperty(xcb_window_t window, xcb_atom_t property) {
    xcb_connection_t *c = connection();
    auto r = reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // Asks for one 32-bit unit at offset 0; anything other than a WINDOW value of at least four
    // bytes counts as no window.
    if (!r || r->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(r.get()) < 4) return XCB_NONE;
    return *static_cast<xcb_window_t *>(xcb_get_property_value(r.get()));
}

QList<xcb_atom_t> atoms(xcb_window_t window, xcb_atom_t property) {
    xcb_connection_t *c = connection();
    auto r = reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    QList<xcb_atom_t> out;
    if (!r || r->type != XCB_ATOM_ATOM || r->format != 32) return out;
    const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(r.get()));
    // The value length is in bytes, so dividing by 4 gives the atom count: 12 bytes give 3 atoms.
    for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i)
        out << data[i];
    return out;
}
} // namespace

QString windowManagerProblem() {
    if (!connection()) return QStringLiteral("not an X11 session");
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t child = windowProperty(root(), check);
    // A window manager that went away leaves a stale property behind: the child must point at itself.
    if (child == XCB_NONE || windowProperty(child, check) != child)
        return QStringLiteral("no EWMH window manager is running");
    return {};
}

void sendToWindowManager(xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data) {
    xcb_connection_t *c = connection();
    if (!c) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    // The five words fill the message's 32-bit data slots in order.
    for (size_t i = 0; i < data.size(); ++i)
        event.data.data32[i] = data[i];
    // Sent to the root with the substructure redirect and notify masks, where an EWMH window
    // manager listens, with propagate set to 0.
    xcb_send_event(c, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

void setStateProperty(xcb_window_t window, xcb_atom_t state, bool on) {
    xcb_connection_t *c = connection();
    if (!c) return;
    const xcb_atom_t property = atom("_NET_WM_STATE");
    QList<xcb_atom_t> states = atoms(window, property);
    // Removing first keeps the atom from appearing twice when it is already set; with on false,
    // the write simply drops it.
    states.removeAll(state);
    if (on) states << state;
    // Replaces the whole property with the edited list; an empty list leaves an empty property in
    // place.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.constData());
    xcb_flush(c);
}

bool hasState(xcb_window_t window, xcb_atom_t state) {
    // The connection check comes first, so atoms() is never reached without one.
    return connection() && atoms(window, atom("_NET_WM_STATE")).contains(state);
}

void sync() {
    xcb_connection_t *c = connection();
    if (!c) return;
    // GetInputFocus is a cheap request with a reply; once that reply arrives, the server has
    // handled every earlier request on this connection. The reply is freed unread.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace orvi::x11

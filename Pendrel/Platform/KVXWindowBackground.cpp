/*
 * Sets an X11 window's background pixel, so the server fills the window with a colour before its
 * first paint. It finds the window's visual and builds the pixel value from that visual's channel
 * masks with Channel. It then writes the pixel to the window and to the native child windows
 * inside the same top-level window.
 */
#include "Pendrel/Platform/KVXWindowBackground.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct VisualOf {
    const xcb_visualtype_t* visual = nullptr;
    int depth = 0;
};

// Searches every visual of every allowed depth of every screen; an empty result means the id was
// not found.
VisualOf FindVisual(xcb_connection_t* connection, xcb_visualid_t id) {
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen))
        for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
             xcb_depth_next(&depth))
            for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                 xcb_visualtype_next(&visual))
                if (visual.data->visual_id == id) return {visual.data, depth.data->depth};
    return {};
}

// A channel's value (0 to 255) scaled into its mask.
uint32_t Channel(uint32_t mask, int value) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const uint32_t maximum = mask >> shift;
    // The value is rescaled to the mask's width with rounding, then shifted into place. Example:
    // mask 0xF800 has shift 11 and maximum 31, and value 128 gives (128*31+127)/255 = 16, so 16 <<
    // 11. An 8-bit mask leaves the value as it is.
    return ((static_cast<uint32_t>(value) * maximum + 127u) / 255u) << shift;
}

} // namespace

bool KVXSetWindowBackground(QWidget* window, const QColor& color) {
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    // winId creates the native window when the widget has none yet.
    const auto id = static_cast<xcb_window_t>(window->winId());
    // An xcb reply is allocated with malloc and must be released with free, which the unique_ptr
    // does on every return.
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr), &std::free);
    if (!attributes) return false;
    const VisualOf found = FindVisual(connection, attributes->visual);
    // The pixel is assembled from channel masks, which only TrueColor and DirectColor visuals
    // carry.
    if (!found.visual ||
        (found.visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && found.visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
        return false;
    const xcb_visualtype_t& visual = *found.visual;
    uint32_t pixel = Channel(visual.red_mask, color.red()) | Channel(visual.green_mask, color.green()) |
                     Channel(visual.blue_mask, color.blue());
    // A visual with an alpha channel: the bits no colour uses are opaque.
    if (found.depth == 32) pixel |= ~(visual.red_mask | visual.green_mask | visual.blue_mask);
    xcb_change_window_attributes(connection, id, XCB_CW_BACK_PIXEL, &pixel);
    // Children with native windows of their own (made anew with the window
    // after it was destroyed) are shown with it, each before its own paint.
    for (QWidget* child : window->findChildren<QWidget*>())
        if (child->internalWinId() && !child->isWindow() && child->window() == window)
            xcb_change_window_attributes(connection, static_cast<xcb_window_t>(child->internalWinId()),
                                         XCB_CW_BACK_PIXEL, &pixel);
    return true;
}

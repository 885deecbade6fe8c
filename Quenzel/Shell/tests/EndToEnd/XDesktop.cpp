/*
 * Drives and watches the X server the end-to-end tests run on, through one Xlib connection that
 * the constructor opens and the destructor closes. Most members return empty, 0 or nothing when
 * that connection is missing. Windows lists the viewable children of the root. Refresh, PopupOver,
 * WaitForWindow and WaitForSteadySize read that list again on each call rather than keeping it.
 * Picture reduces a window's pixels to one number, which WaitForPainted and ClickUntilChanged
 * compare between polls. Input goes through XTest: Click moves the pointer and presses button 1,
 * Type and Key go through PressKeysym, and each ends with XSync so the server has the events
 * before the call returns.
 */
#include "XDesktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace kvxtest {

namespace {

// Reads the _NET_WM_NAME property as UTF-8 first, up to 1024 32-bit units (4096 bytes). When that
// property is absent or empty it falls back to WM_NAME through XFetchName, and an empty result
// means neither is set.
std::string TitleOf(Display* display, Window window) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        // With format 8 the item count is the byte count, so the title keeps any embedded zero and
        // is not read past the returned data.
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* plain = nullptr;
        if (XFetchName(display, window, &plain) && plain) {
            title = plain;
            XFree(plain);
        }
    }
    return title;
}

// The picture as an RGB PNG file.
bool WritePng(FILE* file, XImage* image, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by longjmp back to this setjmp, so a failed allocation and any later
    // write error both land here, free both structs and return false. The file stays open for the
    // caller to close.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row of three bytes per pixel, reused for every line.
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The mask keeps one channel and the shift moves it down to a byte: for pixel 0x336699
            // with masks 0xFF0000, 0xFF00 and 0xFF this writes 0x33, 0x66 and 0x99.
            row[x * 3] = static_cast<png_byte>((pixel & image->red_mask) >> 16);
            row[x * 3 + 1] = static_cast<png_byte>((pixel & image->green_mask) >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(pixel & image->blue_mask);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Errors about windows that went away between two requests are expected.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

XDesktop::XDesktop() {
    m_display = XOpenDisplay(nullptr);
    // The handler is installed for the whole process. Returning 0 lets Xlib carry on instead of
    // the default handler ending the program, so a window destroyed between XQueryTree and
    // XGetWindowAttributes only fails that one call.
    if (m_display) XSetErrorHandler(IgnoreErrors);
}

XDesktop::~XDesktop() {
    if (m_display) XCloseDisplay(m_display);
}

std::vector<XWindowInfo> XDesktop::Windows() {
    std::vector<XWindowInfo> shown;
    if (!m_display) return shown;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree lists the root's direct children bottom to top in stacking order, which is why
    // the result has the topmost window last.
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) return shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // Windows that are unmapped, or have an unmapped ancestor, are skipped. So is one whose
        // attributes cannot be read because it has gone.
        if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        XWindowInfo info;
        info.id = children[i];
        info.title = TitleOf(m_display, children[i]);
        info.x = attributes.x;
        info.y = attributes.y;
        info.width = attributes.width;
        info.height = attributes.height;
        // override_redirect windows bypass the window manager, as menus and tooltips do.
        info.popup = attributes.override_redirect;
        shown.push_back(info);
    }
    // children is set only when XQueryTree succeeded, and it is freed after the loop has copied
    // what it needs.
    if (children) XFree(children);
    return shown;
}

bool XDesktop::WaitUntil(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // done is called before the deadline is checked, so it runs at least once even when
        // seconds is 0.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

XWindowInfo XDesktop::WaitForWindow(const std::string& prefix, int seconds) {
    XWindowInfo found;
    WaitUntil(
        [&] {
            // Every match overwrites found, so of several windows with the prefix the last in the
            // list, the topmost, is returned. An empty prefix matches any window.
            for (const XWindowInfo& window : Windows())
                if (window.title.rfind(prefix, 0) == 0) found = window;
            return found.id != 0;
        },
        seconds);
    return found;
}

XWindowInfo XDesktop::Refresh(Window window) {
    for (const XWindowInfo& info : Windows())
        if (info.id == window) return info;
    // A default XWindowInfo, id 0, when the window is no longer viewable or there is no
    // connection.
    return {};
}

bool XDesktop::PopupOver(const XWindowInfo& window) {
    // Only the pop-up's top left corner is tested, against a half-open rectangle. A pop-up at x =
    // window.x is inside and one at window.x + window.width is outside, whatever the pop-up's own
    // size.
    for (const XWindowInfo& other : Windows())
        if (other.popup && other.x >= window.x && other.x < window.x + window.width && other.y >= window.y &&
            other.y < window.y + window.height)
            return true;
    return false;
}

XWindowInfo XDesktop::WaitForSteadySize(Window window) {
    XWindowInfo last = Refresh(window);
    int same = 0;
    WaitUntil(
        [&] {
            const XWindowInfo now = Refresh(window);
            // Any change of position or size resets the count. Ten unchanged polls 20 ms apart,
            // about 200 ms, end the wait, with 30 seconds as the bound. A window that is gone
            // reads as all zeros, which also stays the same.
            same = now.width == last.width && now.height == last.height && now.x == last.x && now.y == last.y
                       ? same + 1
                       : 0;
            last = now;
            return same >= 10;
        },
        30);
    // The last reading is returned, whether it settled or the bound passed.
    return last;
}

unsigned long long XDesktop::Picture(const XWindowInfo& window) {
    if (!m_display || !window.id) return 0;
    // width and height come from the caller's XWindowInfo, so a stale size reads the old area. A
    // window that cannot be read gives a null image and 0.
    XImage* image = XGetImage(m_display, window.id, 0, 0, window.width, window.height, AllPlanes, ZPixmap);
    if (!image) return 0;
    // FNV-1a over the pixels; a window of one colour only has not painted.
    unsigned long long hash = 1469598103934665603ull;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool plain = true;
    // Every second pixel on every second row is sampled, a quarter of the image, which keeps each
    // poll cheap.
    for (int y = 0; y < window.height; y += 2)
        for (int x = 0; x < window.width; x += 2) {
            const unsigned long pixel = XGetPixel(image, x, y);
            plain = plain && pixel == first;
            hash = (hash ^ pixel) * 1099511628211ull;
        }
    XDestroyImage(image);
    // 0 means both "not readable" and "one colour only", and WaitForPainted waits past both.
    return plain ? 0 : hash;
}

void XDesktop::WaitForPainted(const XWindowInfo& window, int seconds) {
    unsigned long long last = 0;
    int same = 0;
    WaitUntil(
        [&] {
            const unsigned long long now = Picture(window);
            // A reading counts only when it is nonzero and equal to the one before. Starting from
            // last = 0, it takes four equal readings to reach three; they are about 70 ms apart
            // with the extra sleep.
            same = now != 0 && now == last ? same + 1 : 0;
            last = now;
            if (same >= 3) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return false;
        },
        seconds);
}

bool XDesktop::ClickUntilChanged(const XWindowInfo& window, int x, int y, int seconds) {
    // The reference picture is taken only after the window has settled, so a late repaint is not
    // mistaken for the click's effect.
    WaitForPainted(window);
    const unsigned long long before = Picture(window);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        Click(window, x, y);
        // Each click gets three seconds to change the picture before it is repeated. A picture
        // that can no longer be read (0) also counts as changed.
        if (WaitUntil([&] { return Picture(window) != before; }, 3)) {
            // Waits again, so the caller sees the window after the change has finished painting.
            WaitForPainted(window);
            return true;
        }
    }
    return false;
}

void XDesktop::Focus(Window window) {
    if (!m_display || !window) return;
    XRaiseWindow(m_display, window);
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    // XSync makes the server handle the raise and focus requests before polling starts. The wait's
    // outcome is not reported, so after ten seconds the call returns either way.
    XSync(m_display, False);
    WaitUntil(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(m_display, &focus, &revert);
            return focus == window;
        },
        10);
}

void XDesktop::Click(const XWindowInfo& window, int x, int y, int count) {
    if (!m_display) return;
    // The window is brought to the top first, as a user clicks what they see.
    if (window.id) XRaiseWindow(m_display, window.id);
    // -1 selects the screen the pointer is on. The point is offset by the position stored in the
    // XWindowInfo, which is not read anew.
    XTestFakeMotionEvent(m_display, -1, window.x + x, window.y + y, CurrentTime);
    XSync(m_display, False);
    for (int i = 0; i < count; ++i) {
        // Button 1 is the left button. Each of count presses is a press and a release, so count 2
        // gives a double click.
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    }
    XSync(m_display, False);
}

void XDesktop::PressKeysym(unsigned long keysym, bool control) {
    KeyCode code = XKeysymToKeycode(m_display, keysym);
    // A keysym with no key in the current keyboard map sends no event at all.
    if (!code) return;
    // Characters on the second level of their key need Shift.
    const bool shift = XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym &&
                       XkbKeycodeToKeysym(m_display, code, 0, 1) == keysym;
    const KeyCode shiftCode = XKeysymToKeycode(m_display, XStringToKeysym("Shift_L"));
    const KeyCode controlCode = XKeysymToKeycode(m_display, XStringToKeysym("Control_L"));
    // On a layout where '!' is Shift with '1', '!' gets Shift and '1' does not. Modifiers go down
    // before the key and come up after it in reverse order, so the server sees the chord held
    // together.
    if (control) XTestFakeKeyEvent(m_display, controlCode, True, CurrentTime);
    if (shift) XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
    if (control) XTestFakeKeyEvent(m_display, controlCode, False, CurrentTime);
    XSync(m_display, False);
}

void XDesktop::Type(const std::string& text) {
    if (!m_display) return;
    for (char c : text) {
        // An ASCII character's code is its keysym, so the byte is used as it stands; only newline
        // and tab need names.
        unsigned long keysym = static_cast<unsigned char>(c);
        if (c == '\n') keysym = XStringToKeysym("Return");
        else if (c == '\t') keysym = XStringToKeysym("Tab");
        PressKeysym(keysym, false);
    }
}

void XDesktop::Key(const std::string& keysymName, bool control) {
    if (!m_display) return;
    PressKeysym(XStringToKeysym(keysymName.c_str()), control);
}

void XDesktop::Close(Window window) {
    if (!m_display || !window) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    // WM_DELETE_WINDOW under WM_PROTOCOLS is the ICCCM request a window manager sends from a close
    // box. The program may refuse it, and nothing here waits for the window to go.
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

bool XDesktop::Screenshot(const std::string& path) {
    if (!m_display) return false;
    const Window root = DefaultRootWindow(m_display);
    XWindowAttributes attributes;
    // The root window's size is the screen's size.
    XGetWindowAttributes(m_display, root, &attributes);
    auto destroy = [](XImage* image) { XDestroyImage(image); };
    // The deleter frees the image on every return below, a failed fopen included.
    std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(m_display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap), destroy);
    if (!image) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = WritePng(file, image.get(), attributes.width, attributes.height);
    // The file is closed even when writing failed, and a partly written file stays on disk.
    std::fclose(file);
    return written;
}

} // namespace kvxtest

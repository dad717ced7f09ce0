// Resizes the X server's screen through RandR, as a user does with xrandr
// --output ... --mode: a mode of the new size is made and added to the one
// output, the output is let go, the screen resized and the output given the
// new mode. Xvfb offers only the size it started with until then.
//
// usage: x11resize WIDTH HEIGHT

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Fail(const char* what, const xcb_generic_error_t* error)
{
    std::fprintf(stderr, "x11resize: %s failed (X error %d)\n", what, error ? error->error_code : 0);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const auto width = std::uint16_t(std::atoi(argv[1]));
    const auto height = std::uint16_t(std::atoi(argv[2]));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return Fail("connecting", nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    std::free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
    xcb_generic_error_t* error = nullptr;
    auto* resources = xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, screen->root), &error);
    if (!resources || !resources->num_crtcs || !resources->num_outputs)
        return Fail("asking for the screen's resources", error);
    const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_current_crtcs(resources)[0];
    xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources)[0];

    const std::string name = std::to_string(width) + "x" + std::to_string(height);
    xcb_randr_mode_info_t info = {};
    info.width = width;
    info.height = height;
    info.htotal = width;
    info.vtotal = height;
    info.dot_clock = std::uint32_t(width) * height * 60;
    info.name_len = std::uint16_t(name.size());
    auto* mode = xcb_randr_create_mode_reply(
        c, xcb_randr_create_mode(c, screen->root, info, std::uint32_t(name.size()), name.c_str()), &error);
    if (!mode)
        return Fail("making the mode", error);
    if ((error = xcb_request_check(c, xcb_randr_add_output_mode_checked(c, output, mode->mode))))
        return Fail("adding the mode", error);
    auto* off = xcb_randr_set_crtc_config_reply(
        c, xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, resources->config_timestamp, 0, 0, XCB_NONE,
                                     XCB_RANDR_ROTATION_ROTATE_0, 0, nullptr),
        &error);
    if (!off)
        return Fail("letting the output go", error);
    // At 96 pixels per inch, which Kadrix compares with the stored one.
    if ((error = xcb_request_check(c, xcb_randr_set_screen_size_checked(c, screen->root, width, height,
                                                                         std::uint32_t(width * 254 / 960),
                                                                         std::uint32_t(height * 254 / 960)))))
        return Fail("resizing the screen", error);
    auto* on = xcb_randr_set_crtc_config_reply(
        c, xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, XCB_CURRENT_TIME, 0, 0, mode->mode,
                                     XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
        &error);
    if (!on)
        return Fail("giving the output the mode", error);
    std::free(on);
    std::free(off);
    std::free(mode);
    std::free(resources);
    xcb_disconnect(c);
    return 0;
}

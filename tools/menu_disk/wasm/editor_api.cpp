// The page's menu editor: menu-disk's own code behind a small C interface for JavaScript.
// One menu at a time: editor_make reads a menu file and makes its picture, the previews and
// the disk's files, which the other calls then hand out until the next editor_make.
#include <emscripten/emscripten.h>
#include <stdio.h>
#include <stdlib.h>

#include "tools/menu_disk/disk.h"
#include "tools/menu_disk/floppy.h"
#include "tools/menu_disk/menu_file.h"
#include "tools/menu_disk/picture.h"
#include "tools/menu_picture/preview.h"

namespace {

struct Editor {
    DosPrograms programs;
    // The background over black, shrunk as menu-disk shrinks it while reading; width 0: none.
    RgbImage background;
    // The background scaled and cropped for the focus it was last covered at.
    RgbImage covered;
    int coveredX = -1, coveredY = -1;

    int backgroundGeneration = 0; // counts the backgrounds given

    // What the picture and previews were last made from; the same again reuses them.
    std::string pictureKey;
    std::string error;
    int errorLine = 0;
    int backgroundLine = 0; // of the menu file's background key, when one is given
    DiskPicture picture;
    std::vector<uint8_t> previews[MenuItemCount + 1]; // RGBA: the picture, then each item lit
    std::vector<DiskFile> files;  // the disk's files, as the floppy image holds them
    std::vector<DiskFile> folder; // the same and MENUDISK.TXT, as menu-disk writes OUTDIR
    std::vector<uint8_t> floppy;
};

Editor editor;

std::vector<uint8_t> Rgba(const RgbImage& image) {
    std::vector<uint8_t> rgba(image.rgb.size() / 3 * 4, 255);
    for (size_t i = 0; i < image.rgb.size() / 3; ++i) {
        for (size_t c = 0; c < 3; ++c) {
            rgba[4 * i + c] = image.rgb[3 * i + c];
        }
    }
    return rgba;
}

bool Fail(int line, const std::string& message) {
    editor.errorLine = line;
    editor.error = line > 0 ? std::to_string(line) + ": " + message : message;
    return false;
}

// What the menu shows for the picture: the menu's own loader and colour code on the
// simulated PC, as menu-picture preview draws it.
bool MakePreviews() {
    const std::string file = "/tmp/screen_1.zv0";
    FILE* out = fopen(file.c_str(), "wb");
    const std::vector<uint8_t>& bytes = editor.picture.file;
    const bool written =
        out != nullptr && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out == nullptr || fclose(out) != 0 || !written) {
        return Fail(0, "cannot keep the picture for its preview");
    }
    MenuScreens screens;
    std::string error;
    if (!RenderMenuScreens(file, 1, screens, error)) {
        return Fail(0, error);
    }
    editor.previews[0] = Rgba(screens.full);
    for (int item = 1; item <= MenuItemCount; ++item) {
        editor.previews[item] = Rgba(screens.bright[item - 1]);
    }
    return true;
}

// Everything of the menu file the picture depends on, with the background given.
std::string PictureKey(const MenuFile& menu, int focusX, int focusY) {
    std::string key = menu.title + '\n' + menu.hint + '\n';
    for (const MenuFileItem& item : menu.items) {
        key += item.label + '\n' + std::to_string(item.colour.r) + ',' +
               std::to_string(item.colour.g) + ',' + std::to_string(item.colour.b) + '\n';
    }
    return key + std::to_string(focusX) + ',' + std::to_string(focusY) + ' ' +
           std::to_string(editor.backgroundGeneration);
}

bool Make(const std::string& text) {
    editor.files.clear();
    editor.folder.clear();
    editor.floppy.clear();
    MenuFile menu;
    MenuFileError parseError;
    if (!ParseMenuFile(text, "", menu, parseError)) {
        return Fail(parseError.line, parseError.message);
    }
    // The file's background is the picture chosen in the page; without one, the theme.
    editor.backgroundLine = menu.background.empty() ? 0 : menu.backgroundLine;
    menu.background.clear();
    const int x = menu.backgroundFocusX, y = menu.backgroundFocusY;
    const RgbImage* background = nullptr;
    if (editor.background.width > 0) {
        // Covered once per focus: covering the covered picture again changes nothing.
        if (x != editor.coveredX || y != editor.coveredY) {
            editor.covered = CoverMenuScreen(editor.background, x, y);
            editor.coveredX = x;
            editor.coveredY = y;
        }
        background = &editor.covered;
    }
    std::string error;
    const std::string key = PictureKey(menu, x, y);
    if (key != editor.pictureKey) {
        editor.pictureKey.clear();
        if (!MakeDiskPicture(menu, background, editor.picture, error)) {
            return Fail(editor.backgroundLine, error);
        }
        if (!MakePreviews()) {
            return false;
        }
        editor.pictureKey = key;
    }
    if (!DiskFiles(menu, editor.picture.file, editor.programs, editor.files, error)) {
        return Fail(0, error);
    }
    editor.folder = editor.files;
    editor.folder.push_back(DiskRecord(editor.files));
    return true;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* editor_alloc(size_t size) {
    return static_cast<uint8_t*>(malloc(size));
}

EMSCRIPTEN_KEEPALIVE void editor_free(uint8_t* block) {
    free(block);
}

// The DOS programs the disk holds: 0 MENU.COM, 1 the order runner, 2 the demo ORDER.EXE,
// 3 TAMROKH.COM, as the command line has them built in.
EMSCRIPTEN_KEEPALIVE int editor_set_program(int which, const uint8_t* bytes, size_t size) {
    std::vector<uint8_t>* programs[] = {&editor.programs.menu, &editor.programs.orderRunner,
                                        &editor.programs.orderDemo, &editor.programs.home};
    if (which < 0 || which > 3) {
        return 0;
    }
    programs[which]->assign(bytes, bytes + size);
    return 1;
}

// The background as the browser decodes it: straight RGBA, width x height, its full size (it is
// shrunk here as menu-disk shrinks a picture it reads); a width of 0 removes it.
EMSCRIPTEN_KEEPALIVE void editor_set_background(int width, int height, const uint8_t* rgba) {
    editor.background = width > 0 && height > 0 ? RgbOverBlack(width, height, rgba) : RgbImage();
    editor.coveredX = editor.coveredY = -1;
    ++editor.backgroundGeneration;
}

// Reads the menu file (UTF-8) and makes everything; 1 on success, 0 with editor_error.
EMSCRIPTEN_KEEPALIVE int editor_make(const char* text, size_t length) {
    editor.error.clear();
    editor.errorLine = 0;
    return Make(std::string(text, length)) ? 1 : 0;
}

// "LINE: message", or the message alone when no line is at fault.
EMSCRIPTEN_KEEPALIVE const char* editor_error() {
    return editor.error.c_str();
}

EMSCRIPTEN_KEEPALIVE int editor_error_line() {
    return editor.errorLine;
}

// The line of the menu file's background key, 0 without one.
EMSCRIPTEN_KEEPALIVE int editor_background_line() {
    return editor.backgroundLine;
}

// 320x200 RGBA: 0 the picture as loaded, 1 to 4 the menu with that item lit.
EMSCRIPTEN_KEEPALIVE const uint8_t* editor_preview(int item) {
    return item >= 0 && item <= MenuItemCount && !editor.previews[item].empty()
               ? editor.previews[item].data()
               : nullptr;
}

// The item (1 to 4) whose panel holds the picture's pixel x, y; 0 for none.
EMSCRIPTEN_KEEPALIVE int editor_item_at(int x, int y) {
    if (x < 0 || y < 0 || x >= MenuPictureWidth || y >= MenuPictureHeight) {
        return 0;
    }
    for (int item = 1; item <= MenuItemCount; ++item) {
        if (editor.picture.layout.items[item - 1].Has(x, y)) {
            return item;
        }
    }
    return 0;
}

// The folder's files, as menu-disk writes them into OUTDIR: the disk's files, then its record.
EMSCRIPTEN_KEEPALIVE int editor_file_count() {
    return static_cast<int>(editor.folder.size());
}

// How many of the folder's files, the first ones, are the disk's (and the floppy image's).
EMSCRIPTEN_KEEPALIVE int editor_disk_file_count() {
    return static_cast<int>(editor.files.size());
}

EMSCRIPTEN_KEEPALIVE const char* editor_file_name(int n) {
    return editor.folder.at(static_cast<size_t>(n)).name.c_str();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* editor_file_bytes(int n) {
    return editor.folder.at(static_cast<size_t>(n)).bytes.data();
}

EMSCRIPTEN_KEEPALIVE size_t editor_file_size(int n) {
    return editor.folder.at(static_cast<size_t>(n)).bytes.size();
}

// The floppy image of the disk's files; its size, 0 with editor_error.
EMSCRIPTEN_KEEPALIVE size_t editor_floppy() {
    std::string error;
    if (!FloppyImage(editor.files, editor.floppy, error)) {
        Fail(0, error);
        return 0;
    }
    return editor.floppy.size();
}

EMSCRIPTEN_KEEPALIVE const uint8_t* editor_floppy_bytes() {
    return editor.floppy.data();
}

// The commented menu file to start from.
EMSCRIPTEN_KEEPALIVE const char* editor_example() {
    return ExampleMenuFile;
}

} // extern "C"

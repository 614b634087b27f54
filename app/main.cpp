#include "app/Main.h"
#include "core/DataModule.h"
#include "core/Version.h"
#include "ui/ErrorApplication.h"
#include "ui/StyleManager.h"

#include <cstdio>
#include <cstring>

namespace {

const char kHelp[] =
    "Usage: quillmarsh [--help] [--version] [Qt options]\n"
    "The offline look-up of US amateur and GMRS licences and the Canadian amateur list.\n"
    "Its data lives in $XDG_DATA_HOME/Quillmarsh (by default ~/.local/share/Quillmarsh); see also\n"
    "quillmarsh-import(1) and quillmarsh-lookup(1) for the same data on the command line.\n"
    "\n"
    "  -h, --help     this text\n"
    "  -v, --version  the program's version\n"
    "Qt's own options (-platform NAME, -style NAME, -display NAME, -geometry WxH+X+Y, -reverse, ...)\n"
    "are passed on to Qt.\n";

// Qt's own command-line options, with whether each takes a value.
bool qtOption(const char* arg, bool* takesValue) {
    static const char* const withValue[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-style",
                                            "-stylesheet", "-display", "-geometry", "-qwindowgeometry", "-qwindowtitle",
                                            "-qwindowicon", "-session", "-title", "-name", "-qmljsdebugger"};
    static const char* const alone[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    for (const char* o : withValue) {
        const size_t n = std::strlen(o);
        if (std::strcmp(arg, o) == 0 || std::strcmp(arg + 1, o) == 0) {
            *takesValue = true;
            return true;
        }
        if ((std::strncmp(arg, o, n) == 0 && arg[n] == '=') || (arg[0] == '-' && std::strncmp(arg + 1, o, n) == 0 && arg[n + 1] == '=')) {
            *takesValue = false;
            return true;
        }
    }
    for (const char* o : alone) {
        if (std::strcmp(arg, o) == 0 || std::strcmp(arg + 1, o) == 0) {
            *takesValue = false;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Answered before any window system is needed, so they work on a console without a display;
    // anything else the program does not know is refused before a window opens.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("quillmarsh %s\n", QM_VERSION_TEXT);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        bool takesValue = false;
        if (qtOption(argv[i], &takesValue)) {
            if (takesValue && ++i >= argc) {
                std::fprintf(stderr, "quillmarsh: the option %s needs a value\nTry 'quillmarsh --help'.\n", argv[i - 1]);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, argv[i][0] == '-' ? "quillmarsh: unknown option '%s'\nTry 'quillmarsh --help'.\n"
                                               : "quillmarsh: unexpected argument '%s' (the program takes none)\nTry 'quillmarsh --help'.\n",
                     argv[i]);
        return 2;
    }
    QmApplication app(argc, argv);
    StyleManager::trySetStyle(QStringLiteral("Aqua Light Slate"));
    TDM dm;
    TForm1 form(dm);
    form.show();
    form.activateWindow();
    return app.exec();
}

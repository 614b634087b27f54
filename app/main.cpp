/*
 * Starts the licence look-up program. The arguments are parsed and checked with Qt's command-line
 * parser inside a block that ends before any application object exists. After that, the
 * application, its style, the data module and the main window are created, and the event loop
 * runs. The data module is built before the window that takes it, and both live on main's stack
 * until the event loop returns.
 */
#include "app/Main.h"
#include "core/CommandLine.h"
#include "core/DataModule.h"
#include "core/Version.h"
#include "ui/ErrorApplication.h"
#include "ui/StyleManager.h"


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

} // namespace

int main(int argc, char** argv) {
    // Answered and checked before any window system is needed, so --help and --version work on a
    // console without a display, and an option the program does not know is refused before a
    // window opens. Qt's own options (single dash) are known here and left to Qt.
    {
        QStringList args;
        for (int i = 0; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        QTextStream out(stdout), err(stderr);
        ProgramArguments arguments(QStringLiteral("quillmarsh"), QString::fromLatin1(kHelp));
        QCommandLineParser& parser = arguments.parser();
        // Each single-dash word is read as one option, so "-platform" is the option platform and
        // not the letters p, l, a and so on; Qt writes its own options this way.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(QCommandLineOption(QStringList{QStringLiteral("v")}));
        // Qt's options are declared only so the parser accepts them and steps over their values;
        // argv itself is left untouched for QmApplication to read them.
        for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "style", "stylesheet", "display",
                                 "geometry", "qwindowgeometry", "qwindowtitle", "qwindowicon", "session", "title", "name",
                                 "qmljsdebugger"})
            parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("value")));
        for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"})
            parser.addOption(QCommandLineOption(QLatin1String(name)));
        // A value here means parse has already dealt with the arguments, and the program ends with
        // that exit code; an empty optional lets start-up go on.
        if (const std::optional<int> end = arguments.parse(args, out, err))
            return *end;
        if (parser.isSet(QStringLiteral("v"))) {
            out << "quillmarsh " << QM_VERSION_TEXT << '\n';
            return 0;
        }
        // Only the first stray argument is named in the refusal.
        if (!parser.positionalArguments().isEmpty())
            return arguments.refuse(QStringLiteral("unexpected argument '%1' (the program takes none)").arg(parser.positionalArguments().first()),
                                    err);
    }
    // The parser and streams are gone by here; QmApplication gets the original argc and argv and
    // so sees Qt's options itself.
    QmApplication app(argc, argv);
    StyleManager::trySetStyle(QStringLiteral("Aqua Light Slate"));
    TDM dm;
    TForm1 form(dm);
    form.show();
    form.activateWindow();
    return app.exec();
}

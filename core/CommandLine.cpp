/*
 * ProgramArguments wraps a QCommandLineParser with --help and --version registered at
 * construction; a program adds its own options through parser() and then calls parse, which
 * answers help and version itself and returns nullopt only when the program should go on. refuse
 * prints any problem in one format and returns 2, the same status parse gives a parser error.
 */
#include "core/CommandLine.h"
#include "core/DataFolder.h"

#include "core/Version.h"


ProgramArguments::ProgramArguments(const QString& program, const QString& usage)
    : m_program(program), m_usage(usage), m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")}),
      m_version(QStringList{QStringLiteral("version")}) {
    // Options may follow the arguments ("quillmarsh-lookup W1AW --csv"), as people type them.
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    m_parser.addOption(m_help);
    m_parser.addOption(m_version);
}

std::optional<int> ProgramArguments::parse(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    if (!m_parser.parse(arguments))
        return refuse(m_parser.errorText(), err);
    // Help is checked first, so with both --help and --version given only the usage is printed.
    if (m_parser.isSet(m_help)) {
        out << m_usage;
        out.flush();
        return 0;
    }
    if (m_parser.isSet(m_version)) {
        out << m_program << ' ' << QM_VERSION_TEXT << '\n';
        out.flush();
        return 0;
    }
    return std::nullopt;
}

int ProgramArguments::refuse(const QString& problem, QTextStream& err) const {
    err << m_program << ": " << problem << '\n' << "Try '" << m_program << " --help'.\n";
    err.flush();
    return 2;
}

QCommandLineOption ProgramArguments::dataOption() {
    return QCommandLineOption(QStringList{QStringLiteral("data")}, QStringLiteral("the data folder"), QStringLiteral("DIR"));
}

QString ProgramArguments::defaultDataFolder() { return DataFolder::program().path(); }

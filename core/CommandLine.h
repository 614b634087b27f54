#pragma once
// ProgramArguments: the one way the project's programs read their command lines. A
// QCommandLineParser with -h/--help and --version, answered on standard output with status 0;
// an unknown option, an option without its value, a value that makes no sense or a stray
// argument named on standard error with a pointer to --help, status 2. Programs that read the
// licence data share the --data option and its default, the program's data folder.
// Collaborators: quillmarsh, quillmarsh-import, quillmarsh-lookup (runLookupCommand),
// make-sample-data.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QTextStream>
#include <optional>

class ProgramArguments {
public:
    // `usage` is the whole --help text.
    ProgramArguments(const QString& program, const QString& usage);

    QCommandLineParser& parser() { return m_parser; }
    // Reads the arguments (the program's name first, as main() gets them). Nothing when the
    // program goes on; otherwise the status it ends with now (help, version or a refusal, told).
    std::optional<int> parse(const QStringList& arguments, QTextStream& out, QTextStream& err);
    // Tells the problem on standard error the usual way; returns 2.
    int refuse(const QString& problem, QTextStream& err) const;

    // --data DIR: the data folder, by default the program's ($XDG_DATA_HOME/Quillmarsh).
    static QCommandLineOption dataOption();
    static QString defaultDataFolder();

private:
    QString m_program;
    QString m_usage;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
};

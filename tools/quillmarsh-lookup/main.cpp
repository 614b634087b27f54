// quillmarsh-lookup: the offline licence records for scripts and other programs.
#include "lookup/LookupCommand.h"
#include "core/DataFolder.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream in(stdin), out(stdout), err(stderr);
    const QString data = DataFolder::program().path();
    return runLookupCommand(app.arguments().mid(1), data, in, out, err);
}

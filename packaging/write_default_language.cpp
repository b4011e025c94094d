// Build helper: writes Language-English.ini with the built-in texts, the file the package ships.
#include "base/text_tables.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: qelvo-write-default-language FILE\n");
        return 2;
    }
    TextTables tables;
    if (!tables.writeFile(arguments[1])) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(arguments[1]));
        return 1;
    }
    return 0;
}

#include "support/error_reports.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/end_run.h"

namespace quelvar {

void nerror(const char* message)
{
    std::fprintf(stderr, "run-time error...\n");
    std::fprintf(stderr, "%s\n", message);
    std::fprintf(stderr, "...now exiting to system...\n");
    end_run(1);
}

void nerror_datei(const char* path)
{
    std::fprintf(stderr, "run-time errror...\n");
    std::fprintf(stderr, "'%s' - There is no such file!\n", path);
    std::fprintf(stderr, "...now exiting to system...\n");
    end_run(1);
}

std::FILE* DateiOeffnen(const char* path, const char* mode)
{
    std::FILE* stream = std::fopen(path, mode);
    if (stream == nullptr) nerror_datei(path);
    return stream;
}

void close_output_file(std::FILE* stream, const char* path)
{
    const bool write_failed = std::ferror(stream) != 0;
    const bool close_failed = std::fclose(stream) != 0;
    if (write_failed || close_failed) {
        const std::string message = std::string("Error writing file '") + path + "'.";
        nerror(message.c_str());
    }
}

void KontrollMeldung(const char* message) { std::fprintf(stdout, "%s\n", message); }

void KontrollMeldung_Lesen(const char* /*ignored*/) {}

void Aufruf_Check(int count, void (*report)(const char* message))
{
    if (count != 2) report("Eine Konfigurationsdatei muss angegeben werden!");
}

int Gleich(const char* a, const char* b) { return std::strcmp(a, b) == 0 ? 1 : 0; }

}  // namespace quelvar

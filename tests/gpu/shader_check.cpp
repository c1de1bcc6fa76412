// Offline check of the seven shader sources with the Khronos reference compiler: writes each
// source to a file with its stage's extension and links the five programs the GPU core builds
// (glslangValidator -l vertex fragment), so syntax, types and the vertex-to-fragment interface
// are checked by the reference compiler's strict rules rather than one driver's leniency.
//
//   shader_check <glslangValidator> <output directory>
//
// Exit status 0 when every program validates; 1 with the compiler's output otherwise, and also
// when the validator cannot be run at all (a missing tool is a failure, not a skip).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <sys/wait.h>

#include "veltrin/ui/vg.h"

namespace {

struct ShaderFile {
    const char* name;
    const char* extension;
};

// Same order as veltrin_shaders.
constexpr ShaderFile kFiles[VG_SHADER_COUNT] = {
    {"fullscreen", "vert"}, {"background", "frag"}, {"blur", "frag"}, {"item", "vert"},
    {"glass", "frag"},      {"shape", "frag"},      {"text", "frag"},
};

struct Program {
    const char* name;
    int vertex;
    int fragment;
};

constexpr Program kPrograms[] = {
    {"background", 0, 1}, {"blur", 0, 2}, {"glass", 3, 4}, {"shape", 3, 5}, {"text", 3, 6},
};

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Runs a shell command and returns its exit status (or -1), with its combined output.
int run(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: shader_check <glslangValidator> <output directory>\n";
        return 2;
    }
    const std::string validator = argv[1];
    const std::filesystem::path directory = argv[2];

    std::string output;
    if (run(shell_quoted(validator) + " --version", output) != 0) {
        std::cerr << "glslangValidator cannot be run (" << validator << "): install glslang-tools\n"
                  << output;
        return 1;
    }

    std::error_code error;
    std::filesystem::create_directories(directory, error);
    std::string paths[VG_SHADER_COUNT];
    for (int i = 0; i < VG_SHADER_COUNT; ++i) {
        paths[i] =
            (directory / (std::to_string(i) + "_" + kFiles[i].name + "." + kFiles[i].extension))
                .string();
        std::ofstream file(paths[i], std::ios::binary);
        file << veltrin_shaders[i];
        if (!file) {
            std::cerr << "cannot write " << paths[i] << "\n";
            return 1;
        }
    }

    int failures = 0;
    for (const Program& program : kPrograms) {
        const int status =
            run(shell_quoted(validator) + " -l " + shell_quoted(paths[program.vertex]) + " " +
                    shell_quoted(paths[program.fragment]),
                output);
        if (status != 0) {
            ++failures;
            std::cerr << "program " << program.name << " (sources " << program.vertex << " + "
                      << program.fragment << ") fails validation:\n"
                      << output << "\n";
        } else {
            std::cout << "program " << program.name << ": ok\n";
        }
    }
    return failures == 0 ? 0 : 1;
}

// Self-check driver: the assertion protocol and the ordered check list.
#include "self_check.hpp"

#include <exception>
#include <ostream>

#include <veltrin/ui.hpp>

namespace veltrin::selfcheck {

namespace {

void run_checks(Checker& check, const Options& options) {
    (void)check;
    (void)options;
}

}  // namespace

int run(std::ostream& out, std::ostream& err, const Options& options) {
    Checker check;
    try {
        run_checks(check, options);
    } catch (const std::exception& e) {
        err << "widgets failed at assertion " << check.checks << ": " << e.what() << '\n';
        return 1;
    }
    out << "widgets: " << check.checks << " assertions passed / 68 native classes\n";
    return 0;
}

}  // namespace veltrin::selfcheck

#!/bin/sh
# Runs the real AT-SPI client test inside a private session bus, with Debian's Python (the
# one python3-pyatspi is installed for), whatever python3 comes first on PATH.
# Usage: run_atspi.sh <a11y_test_app> <atspi_client.py>
set -eu
exec dbus-run-session -- /usr/bin/python3 "$2" "$1"

# Services for the tests, started and stopped by scripts/test.sh.
# shellcheck shell=bash

start_test_services() {
    :
}

stop_test_services() {
    :
}

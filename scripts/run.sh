#!/usr/bin/env bash
# Starts the program with the shipped catalogue and pictures as its working directory.
set -eu
build=$(cd "${1:-build}" && pwd)
cd "$(dirname "$0")/../data"
exec "$build/app/mensolde"

#!/usr/bin/env bash
# Hardening stage of CI.
set -euo pipefail
cd "$(dirname "$0")/.."

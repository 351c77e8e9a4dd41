#!/usr/bin/env bash
# Prints the Windows architecture that Wine can run on this machine: i686 where the kernel runs 32-bit
# programs (Wine's 32-bit loader needs that), else x86_64. TALVO_ARCH overrides.
set -u
if [ -n "${TALVO_ARCH:-}" ]; then echo "$TALVO_ARCH"; exit 0; fi
# Without the host gcc nothing can be told: say so instead of guessing the 64-bit road.
if ! command -v gcc >/dev/null; then
    echo "detect-arch: the host gcc is missing (tools/bootstrap.sh installs it)" >&2
    exit 1
fi
t=$(mktemp -d)
printf 'void _start(void){__asm__ volatile("movl $1,%%eax; movl $0,%%ebx; int $0x80");}\n' > "$t/p.c"
if gcc -m32 -static -nostdlib -fno-pie -no-pie "$t/p.c" -o "$t/p" >/dev/null 2>&1 && "$t/p" 2>/dev/null; then
    echo i686
else
    echo x86_64
fi
rm -rf "$t"

/* jail.c - runs a program inside a system-call jail of the kind malware
 * sandboxes and hardened services put unpackers in:
 *
 *     jail kill|eperm PROGRAM [ARG...]
 *
 * Installs a seccomp filter, then executes PROGRAM. The filter allows
 * everything except what such jails refuse: linkat and link, renameat2,
 * clone with CLONE_THREAD (a thread), clone3 (its flags cannot be read by
 * a filter), openat and open with O_TMPFILE, openat2. With `kill` the
 * process dies at the first of those calls (SIGSYS); with `eperm` the call
 * fails with EPERM. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int refuse(scmp_filter_ctx ctx, uint32_t action, int syscall, unsigned count,
                  const struct scmp_arg_cmp* cmp) {
    int rc = seccomp_rule_add_array(ctx, action, syscall, count, cmp);
    if (rc != 0)
        fprintf(stderr, "jail: cannot add a rule for syscall %d: %s\n", syscall, strerror(-rc));
    return rc;
}

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "kill") != 0 && strcmp(argv[1], "eperm") != 0)) {
        fprintf(stderr, "usage: jail kill|eperm PROGRAM [ARG...]\n");
        return 2;
    }
    const uint32_t action =
        strcmp(argv[1], "kill") == 0 ? SCMP_ACT_KILL_PROCESS : SCMP_ACT_ERRNO(EPERM);
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
    if (!ctx) {
        fprintf(stderr, "jail: seccomp_init failed\n");
        return 2;
    }
    const struct scmp_arg_cmp thread = SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD);
    const struct scmp_arg_cmp tmpfileAt = SCMP_A2(SCMP_CMP_MASKED_EQ, O_TMPFILE, O_TMPFILE);
    const struct scmp_arg_cmp tmpfile = SCMP_A1(SCMP_CMP_MASKED_EQ, O_TMPFILE, O_TMPFILE);
    int rc = 0;
    rc |= refuse(ctx, action, SCMP_SYS(linkat), 0, NULL);
    rc |= refuse(ctx, action, SCMP_SYS(link), 0, NULL);
    rc |= refuse(ctx, action, SCMP_SYS(renameat2), 0, NULL);
    rc |= refuse(ctx, action, SCMP_SYS(clone), 1, &thread);
    rc |= refuse(ctx, action, SCMP_SYS(clone3), 0, NULL);
    rc |= refuse(ctx, action, SCMP_SYS(openat), 1, &tmpfileAt);
    rc |= refuse(ctx, action, SCMP_SYS(open), 1, &tmpfile);
    rc |= refuse(ctx, action, SCMP_SYS(openat2), 0, NULL);
    if (rc != 0) return 2;
    rc = seccomp_load(ctx);
    seccomp_release(ctx);
    if (rc != 0) {
        fprintf(stderr, "jail: cannot load the filter: %s\n", strerror(-rc));
        return 2;
    }
    execv(argv[2], argv + 2);
    fprintf(stderr, "jail: cannot run %s: %s\n", argv[2], strerror(errno));
    return 127;
}

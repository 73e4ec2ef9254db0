#!/usr/bin/env python3
"""Snakemake's cluster status command for SLURM.

    status.py JOBID

prints "running", "success" or "failed" for a job that sbatch --parsable
submitted (its id, or "id;cluster"). The state comes from the controller
(scontrol) while it remembers the job (by default until 300 s after its
end), and after that from accounting (sacct) where SLURM keeps it. A job
that SLURM reports as failed, cancelled, timed out, out of memory, lost
with its node or preempted is "failed", with one line on standard error
naming the state and the job's log. A job that can never
start as submitted (it asks for more than the partition's nodes offer, or
for an account, QOS or time limit that is not allowed) is cancelled and
reported as failed, with the reason, instead of waiting in the queue for
ever. A job that neither knows (the controller has forgotten it and there is
no accounting) is "failed" too: whether it ran to the end cannot be told.

Asking SLURM is retried for about a minute; if it still does not answer,
the command fails and Snakemake stops.
"""

import os
import subprocess
import sys
import time

RUNNING = {
    "PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "SUSPENDED", "REQUEUED", "REQUEUE_FED", "REQUEUE_HOLD",
    "RESIZING", "SIGNALING", "STAGE_OUT", "STOPPED", "RESV_DEL_HOLD", "SPECIAL_EXIT", "POWER_UP_NODE",
}
FAILED = {
    "FAILED", "CANCELLED", "TIMEOUT", "OUT_OF_MEMORY", "NODE_FAIL", "PREEMPTED", "BOOT_FAIL", "DEADLINE", "REVOKED",
}
# Reasons for which a pending job will never start without a change to the
# job or to the cluster's configuration.
NEVER_STARTS = {
    "BadConstraints": "its request cannot be satisfied by any node",
    "PartitionConfig": "it asks for more than the partition's nodes offer (lower cores or mem_mb in the profile)",
    "PartitionTimeLimit": "its time limit exceeds the partition's",
    "InvalidAccount": "its account is invalid",
    "InvalidQOS": "its QOS is invalid",
    "DependencyNeverSatisfied": "it depends on a job that failed",
}
ATTEMPTS = 12
PAUSE = 5  # seconds between attempts


class NoAnswer(Exception):
    pass


def ask(command):
    """Standard output of a SLURM command, None if the command says it has
    nothing to tell (unknown job, no accounting); NoAnswer if the
    controller cannot be reached."""
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired) as error:
        raise NoAnswer(f"{command[0]}: {error}")
    if done.returncode == 0:
        return done.stdout
    message = done.stderr.strip()
    if any(text in message for text in ("Invalid job id", "accounting storage is disabled",
                                        "Slurm accounting storage is disabled")):
        return None
    raise NoAnswer(f"{' '.join(command)}: {message or 'status ' + str(done.returncode)}")


def from_sacct(jobid):
    """State, exit code and reason of the job from accounting, or None."""
    out = ask(["sacct", "-n", "-P", "-X", "-j", jobid, "--format=JobIDRaw,State,ExitCode,Reason"])
    for line in (out or "").splitlines():
        fields = line.split("|")
        if len(fields) >= 3 and fields[0] == jobid:
            # "CANCELLED by 0" -> CANCELLED
            return {"state": fields[1].split()[0] if fields[1] else "", "exit": fields[2],
                    "reason": fields[3] if len(fields) > 3 else ""}
    return None


def from_scontrol(jobid):
    """State, reason, exit code and log of the job as the controller knows it, or None."""
    out = ask(["scontrol", "-o", "show", "job", jobid])
    if not out or not out.strip():
        return None
    fields = {}
    for item in out.split("\n")[0].split(" "):
        key, _, value = item.partition("=")
        fields.setdefault(key, value)
    return {"state": fields.get("JobState", ""), "reason": fields.get("Reason", ""),
            "exit": fields.get("ExitCode", ""), "log": fields.get("StdOut", ""), "name": fields.get("JobName", "")}


def cancel(jobid):
    subprocess.run(["scancel", jobid], capture_output=True, timeout=60)


def status(jobid):
    job = from_scontrol(jobid)
    if job is None:  # the controller no longer remembers the job: accounting may
        job = from_sacct(jobid)
    if job is None:
        print(f"SLURM job {jobid} is unknown to SLURM (it ended before it was asked about, and there is no "
              "accounting to tell how): counted as failed", file=sys.stderr)
        return "failed"
    state = job["state"]
    label = f"SLURM job {jobid}" + (f" ({job['name']})" if job.get("name") else "")
    if state == "COMPLETED":
        return "success"
    if state in FAILED:
        details = [state]
        if job.get("exit") and job["exit"] != "0:0":
            details.append(f"exit code {job['exit']}")
        if job.get("reason") and job["reason"] not in ("None", ""):
            details.append(job["reason"])
        log = f"; its log: {job['log']}" if job.get("log") else ""
        print(f"{label}: {', '.join(details)}{log}", file=sys.stderr)
        return "failed"
    if state == "PENDING" and job.get("reason") in NEVER_STARTS:
        cancel(jobid)
        print(f"{label} cannot start: pending with reason {job['reason']}: {NEVER_STARTS[job['reason']]}; "
              "cancelled", file=sys.stderr)
        return "failed"
    if state not in RUNNING:
        print(f"{label}: state {state!r} taken for a job that has not ended", file=sys.stderr)
    return "running"


def main(arguments):
    if len(arguments) != 1:
        print("usage: status.py JOBID", file=sys.stderr)
        return 2
    jobid = arguments[0].split(";")[0].strip()
    for attempt in range(ATTEMPTS):
        try:
            print(status(jobid))
            return 0
        except NoAnswer as error:
            if attempt == ATTEMPTS - 1:
                print(f"status.py: SLURM did not answer about job {jobid}: {error}", file=sys.stderr)
                return 1
            time.sleep(float(os.environ.get("QUELVAR_STATUS_PAUSE", PAUSE)))
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

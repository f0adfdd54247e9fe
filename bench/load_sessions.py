#!/usr/bin/python3
"""Many report sessions at once: 50 (by default) runs of orvex-report VEN111,
each of its own user, company, teams, period and time zone (TZ and PGTZ),
started together against one database, every one compared byte for byte
with the same run made alone, on SQLite and on PostgreSQL: the primary of a
throwaway pair, its hot standby, and PgBouncer in session pooling in front
of the primary (scripts/pg-cluster.sh start-pair). Local sockets only.

Bounded: each run is killed after --timeout seconds, the whole after
--deadline; the throwaway cluster is removed at the end. Prints, per
database, the throughput of the concurrent batch and the latencies
(median, 95th percentile, worst) of its runs; exits 1 when any run failed,
hung or gave another result than alone.

  bench/load_sessions.py --build build/release [--sessions 50] [--scale 1]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent

# (user, company, team codes): what each user of the demo data may see.
COMBOS = [
    ("MARCIA", 1, []), ("MARCIA", 1, ["7"]), ("MARCIA", 1, ["1", "12"]), ("MARCIA", 2, []),
    ("MARCIA", 2, ["3"]), ("MARCIA", 1, ["2"]), ("JOAO", 1, []), ("JOAO", 1, ["12"]),
    ("LUCIA", 2, []), ("LUCIA", 2, ["30"]), ("LUCIA", 3, []), ("LUCIA", 3, ["5"]),
    ("ANDRE", 105, []), ("ANDRE", 105, ["40"]), ("ANDRE", 105, ["41"]), ("ORVEX", 1, []),
    ("ORVEX", 3, []), ("ORVEX", 105, ["40", "41"]),
]
PERIODS = [
    ("01/01/2024", "31/01/2024"), ("01/02/2024", "29/02/2024"), ("01/04/2024", "30/06/2024"),
    ("01/07/2024", "31/12/2024"), ("01/01/2024", "31/12/2024"), ("15/03/2024", "14/05/2024"),
    ("01/10/2024", "31/10/2024"),
]
ZONES = ["UTC", "America/Sao_Paulo", "Asia/Tokyo", "Pacific/Auckland", "America/Los_Angeles", "Europe/Lisbon"]


def sessions(count):
    runs = []
    for i in range(count):
        user, company, teams = COMBOS[i % len(COMBOS)]
        start, end = PERIODS[(i * 3) % len(PERIODS)]
        runs.append({"user": user, "company": company, "teams": teams, "from": start, "to": end,
                     "zone": ZONES[(i * 5) % len(ZONES)]})
    return runs


def command(report, db, run, out):
    args = [report, "VEN111", "--db", db, "--user", run["user"], "--company", str(run["company"]),
            "--from", run["from"], "--to", run["to"], "--json", out]
    if run["teams"]:
        args += ["--teams", ",".join(run["teams"])]
    return args


def environment(run):
    env = dict(os.environ)
    env["TZ"] = run["zone"]
    env["PGTZ"] = run["zone"]
    env["QT_QPA_PLATFORM"] = "offscreen"
    return env


def finish(process, started, limit):
    """Waits for process until limit (a monotonic time); kills it after."""
    try:
        out, err = process.communicate(timeout=max(0.0, limit - time.monotonic()))
        return process.returncode, err.decode(errors="replace"), time.monotonic() - started, False
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return None, "did not finish", time.monotonic() - started, True


def run_alone(report, db, runs, folder, timeout):
    results = []
    for i, run in enumerate(runs):
        out = str(folder / f"alone-{i}.json")
        started = time.monotonic()
        p = subprocess.Popen(command(report, db, run, out), env=environment(run), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        code, err, seconds, hung = finish(p, started, started + timeout)
        results.append({"code": code, "err": err, "seconds": seconds, "hung": hung,
                        "json": Path(out).read_bytes() if Path(out).exists() else b""})
    return results


def percentile(values, q):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    k = max(0, min(len(ordered) - 1, int(round(q * (len(ordered) - 1)))))
    return ordered[k]


def measure(name, report, db, runs, folder, timeout):
    folder.mkdir(parents=True, exist_ok=True)
    alone = run_alone(report, db, runs, folder, timeout)
    problems = []
    for i, r in enumerate(alone):
        if r["code"] != 0:
            problems.append(f"{name}: run {i} alone failed ({r['code']}): {r['err'].strip()[:300]}")
    together, wall = run_together(report, db, runs, folder, timeout)
    latencies = []
    for i, (a, t) in enumerate(zip(alone, together)):
        if t["hung"]:
            problems.append(f"{name}: run {i} did not finish in {timeout} s")
        elif t["code"] != 0:
            problems.append(f"{name}: run {i} failed ({t['code']}): {t['err'].strip()[:300]}")
        elif t["json"] != a["json"]:
            problems.append(f"{name}: run {i} ({runs[i]}) gave another result than alone")
        if t.get("seconds") is not None:
            latencies.append(t["seconds"])
    return {
        "name": name, "runs": len(runs), "wall": wall, "throughput": len(runs) / wall if wall else float("nan"),
        "alone_median": percentile([r["seconds"] for r in alone], 0.5),
        "p50": percentile(latencies, 0.5), "p95": percentile(latencies, 0.95), "worst": max(latencies or [0]),
        "problems": problems,
    }


def run_together(report, db, runs, folder, timeout):
    """All runs started at once; each run's latency from its start to the
    moment its process ended (polled every 10 ms)."""
    batch = time.monotonic()
    pending = []
    for i, run in enumerate(runs):
        out = folder / f"together-{i}.json"
        log = open(folder / f"together-{i}.err", "wb")
        p = subprocess.Popen(command(report, db, run, str(out)), env=environment(run), stdout=subprocess.DEVNULL,
                             stderr=log)
        pending.append({"i": i, "p": p, "started": time.monotonic(), "out": out, "log": log})
    results = [None] * len(runs)
    limit = batch + timeout
    while pending and time.monotonic() < limit:
        still = []
        for entry in pending:
            code = entry["p"].poll()
            if code is None:
                still.append(entry)
                continue
            entry["log"].close()
            results[entry["i"]] = {"code": code, "hung": False, "seconds": time.monotonic() - entry["started"],
                                   "err": (folder / f"together-{entry['i']}.err").read_text(errors="replace"),
                                   "json": entry["out"].read_bytes() if entry["out"].exists() else b""}
        pending = still
        time.sleep(0.01)
    for entry in pending:
        entry["p"].kill()
        entry["p"].wait()
        entry["log"].close()
        results[entry["i"]] = {"code": None, "hung": True, "seconds": None, "err": "did not finish", "json": b""}
    return results, time.monotonic() - batch


def psql(uri, sql):
    return subprocess.run(["psql", "-X", "-At", "-d", uri, "-c", sql], check=True, capture_output=True,
                          text=True).stdout.strip()


def with_database(uri, name):
    head, _, query = uri.partition("?")
    return head.rsplit("/", 1)[0] + "/" + name + "?" + query


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(SOURCE / "build" / "release"))
    parser.add_argument("--sessions", type=int, default=50)
    parser.add_argument("--scale", default="1")
    parser.add_argument("--timeout", type=float, default=300, help="seconds for one batch of runs")
    parser.add_argument("--deadline", type=float, default=1800, help="seconds for the whole benchmark")
    parser.add_argument("--only", default="sqlite,primary,standby,session-pool")
    args = parser.parse_args()
    build = Path(args.build)
    report = str(build / "host" / "orvex-report")
    demo = str(build / "host" / "orvex-demo-data")
    wanted = args.only.split(",")
    runs = sessions(args.sessions)
    work = Path(tempfile.mkdtemp(prefix="orvex-load."))
    cluster = work / "pair"
    began = time.monotonic()
    load_before = os.getloadavg()
    results = []
    try:
        if "sqlite" in wanted:
            db = str(work / "demo.db")
            subprocess.run([demo, "--out", db, "--scale", args.scale], check=True, stdout=subprocess.DEVNULL)
            results.append(measure("SQLite file", report, db, runs, work / "sqlite", args.timeout))
        if {"primary", "standby", "session-pool"} & set(wanted):
            subprocess.run([str(SOURCE / "scripts" / "pg-cluster.sh"), "start-pair", str(cluster)], check=True,
                           stdout=subprocess.DEVNULL)
            admin_file = cluster / "admin-uri"
            admin = (admin_file if admin_file.exists() else cluster / "uri").read_text().strip()
            psql(admin, "CREATE DATABASE orvex_load")
            tools = with_database((cluster / "uri").read_text().strip(), "orvex_load")
            subprocess.run([demo, "--db", with_database(admin, "orvex_load"), "--scale", args.scale], check=True,
                           stdout=subprocess.DEVNULL)
            standby = with_database((cluster / "standby-uri").read_text().strip(), "orvex_load")
            lsn = psql(admin, "SELECT pg_current_wal_lsn()")
            while psql(standby, f"SELECT pg_last_wal_replay_lsn() >= '{lsn}'::pg_lsn") != "t":
                if time.monotonic() - began > args.deadline:
                    raise RuntimeError("the standby did not catch up")
                time.sleep(0.1)
            targets = [("PostgreSQL primary", "primary", tools), ("PostgreSQL hot standby", "standby", standby)]
            pool = cluster / "session-pool-uri"
            if pool.exists():
                targets.append(("PgBouncer session pooling", "session-pool",
                                with_database(pool.read_text().strip(), "orvex_load")))
            elif "session-pool" in wanted:
                print("PgBouncer is not installed: no pooled run (scripts/install-deps.sh)", file=sys.stderr)
            for name, key, uri in targets:
                if key in wanted and time.monotonic() - began < args.deadline:
                    results.append(measure(name, report, uri, runs, work / key, args.timeout))
    finally:
        if cluster.exists():
            subprocess.run([str(SOURCE / "scripts" / "pg-cluster.sh"), "stop", str(cluster)], check=False)
        shutil.rmtree(work, ignore_errors=True)
    load_after = os.getloadavg()
    print(f"{args.sessions} concurrent VEN111 sessions (demo data scale {args.scale}), {os.cpu_count()} cores; "
          f"load average {load_before[0]:.1f} before, {load_after[0]:.1f} after")
    print(f"{'database':<28} {'alone, median':>14} {'together: wall':>15} {'reports/s':>10} "
          f"{'median':>8} {'p95':>8} {'worst':>8}  result")
    failed = False
    for r in results:
        verdict = "all identical to alone" if not r["problems"] else f"{len(r['problems'])} PROBLEMS"
        print(f"{r['name']:<28} {r['alone_median']:>13.2f}s {r['wall']:>14.2f}s {r['throughput']:>10.2f} "
              f"{r['p50']:>7.2f}s {r['p95']:>7.2f}s {r['worst']:>7.2f}s  {verdict}")
        for problem in r["problems"]:
            print("  " + problem)
            failed = True
    return 1 if failed or not results else 0


if __name__ == "__main__":
    sys.exit(main())

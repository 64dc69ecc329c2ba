#!/usr/bin/env python3
"""Compares the figures of a benchmark run with bench/budgets.json.

Prints each figure, its budget and "met" or "missed"; exit code 1 when a
budget is missed or its figure is missing from a group that ran. When every
group ran, rewrites the generated budget table in bench/README.md.

  bench/check-budgets.py RESULTS_DIR GROUP... [--budgets FILE] [--allow-known] [--no-readme]
"""

import argparse
import json
import os
import platform
import re
import sys

TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
README_BEGIN = "<!-- budgets: written by tools/run-bench.sh from its run; edit bench/budgets.json, not this table -->"
README_END = "<!-- end of budgets -->"


class NoFigure(Exception):
    pass


def load_runs(results_dir, groups):
    """Every reported run of the groups, by run name; a repeated benchmark by its median."""
    runs, contexts = {}, {}
    for group in groups:
        path = os.path.join(results_dir, group + ".json")
        if not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        contexts[group] = data.get("context", {})
        for run in data.get("benchmarks", []):
            if run.get("error_occurred"):
                continue
            if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
                continue
            runs[run["run_name"]] = run
    return runs, contexts


def find_run(runs, name):
    # "BM_LogicFrame/120" names "BM_LogicFrame/120/min_time:2.000" but not "BM_LogicFrame/1200".
    for run_name, run in runs.items():
        if run_name == name or run_name.startswith(name + "/"):
            return run
    raise NoFigure(name)


def evaluate(expr, runs):
    if "of" in expr:
        run = find_run(runs, expr["of"])
        field = expr["field"]
        if field not in run:
            raise NoFigure(expr["of"] + " " + field)
        value = float(run[field])
        if field in ("cpu_time", "real_time"):
            value *= TIME_UNITS[run.get("time_unit", "ns")]
        return value
    if "div" in expr:
        top, bottom = (evaluate(e, runs) for e in expr["div"])
        if bottom == 0:
            raise NoFigure("a quotient by zero")
        return top / bottom
    if "sub" in expr:
        a, b = (evaluate(e, runs) for e in expr["sub"])
        return a - b
    raise ValueError("unknown figure " + json.dumps(expr))


def number(value):
    if value == 0:
        return "0"
    if abs(value) < 1:
        return f"{value:.3g}"
    digits = max(0, 3 - len(str(int(abs(value)))))  # three significant digits, no exponent
    return f"{value:,.{digits}f}"


def judge(budget, runs):
    """(figure text, budget text, verdict) where verdict is met, missed or no figure."""
    unit = budget["unit"]
    if "at_most" in budget:
        limit, sign = budget["at_most"], "≤"
    else:
        limit, sign = budget["at_least"], "≥"
    shown = f"{limit:,}" if float(limit).is_integer() else f"{limit:g}"  # as written in the file
    budget_text = f"{sign} {shown} {unit}"
    try:
        value = evaluate(budget["figure"], runs) * budget["scale"]
    except NoFigure as missing:
        return f"no figure ({missing})", budget_text, "no figure"
    met = value <= limit if "at_most" in budget else value >= limit
    return f"{number(value)} {unit}", budget_text, "met" if met else "missed"


def write_readme(readme, rows, contexts):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    pattern = re.compile(re.escape(README_BEGIN) + ".*?" + re.escape(README_END), re.S)
    if not pattern.search(text):
        print(f"check-budgets: {readme} has no budget section to write", file=sys.stderr)
        return
    context = next(iter(contexts.values()), {})
    load = context.get("load_avg", [])
    when = context.get("date", "an unknown date")
    lines = [README_BEGIN, "",
             f"Run started {when} on {platform.node() or 'this machine'}: {context.get('num_cpus', '?')} CPUs, "
             f"load average {', '.join(f'{x:.1f}' for x in load[:3]) or '?'} at the start.", "",
             "| budget | measured as | figure | budget | |", "|---|---|---|---|---|"]
    for budget, figure, limit, verdict in rows:
        mark = "met" if verdict == "met" else f"**{verdict}**"
        if budget.get("known_miss") and verdict != "met":
            mark += " (known miss)"
        lines.append(f"| {budget['what']} | {budget['measured']} | {figure} | {limit} | {mark} |")
    lines += ["", README_END]
    with open(readme, "w", encoding="utf-8") as f:
        f.write(pattern.sub(lambda _: "\n".join(lines), text, count=1))
    print(f"check-budgets: wrote the budget table of {readme}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("groups", nargs="+")
    parser.add_argument("--budgets", default=os.path.join(here, "budgets.json"))
    parser.add_argument("--readme", default=os.path.join(here, "README.md"))
    parser.add_argument("--no-readme", action="store_true")
    parser.add_argument("--allow-known", action="store_true",
                        help="a known miss is reported but does not fail the run")
    args = parser.parse_args()

    with open(args.budgets, encoding="utf-8") as f:
        budgets = json.load(f)["budgets"]
    runs, contexts = load_runs(args.results, args.groups)
    all_groups = sorted({b["group"] for b in budgets})

    rows, failing, known = [], [], []
    print("== budgets")
    for budget in budgets:
        if budget["group"] not in args.groups:
            continue
        figure, limit, verdict = judge(budget, runs)
        rows.append((budget, figure, limit, verdict))
        note = ""
        if budget.get("known_miss"):
            note = "  (known miss)" if verdict == "missed" else "  (met: was a known miss, take its mark out of budgets.json)"
        print(f"{budget['what']}\n    {budget['measured']}: {figure}  budget {limit}  {verdict}{note}")
        if verdict == "met":
            continue
        if verdict == "missed" and budget.get("known_miss"):
            known.append(budget["id"])
            if args.allow_known:
                continue
        failing.append(budget["id"])

    met = sum(1 for row in rows if row[3] == "met")
    print(f"== {met} of {len(rows)} budgets met" + (f"; failing: {', '.join(failing)}" if failing else "")
          + (f"; known misses: {', '.join(known)}" if known else ""))
    # The README's table is the shipped budgets' run over every group, nothing less.
    default_budgets = os.path.abspath(args.budgets) == os.path.join(here, "budgets.json")
    if not args.no_readme and default_budgets and set(all_groups) <= set(args.groups):
        write_readme(args.readme, rows, contexts)
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main())

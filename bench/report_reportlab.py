#!/usr/bin/python3
"""The report benchmark's table written with ReportLab, the peer we compare
against: the same rows (generated the same way as bench/report_bench.cpp),
the same page layout (A4 landscape, 40 detail lines a page, one team per
page with four agents, agent subtotals and a team total, Brazilian number
formats, column rules), straight onto ReportLab's canvas, its fastest path.

Usage: report_reportlab.py PAGES OUTPUT.pdf
Prints one line: "reportlab pages=N seconds=S pages_per_second=R" (process
CPU time, as the C++ benchmark measures).
"""
import sys
import time

from reportlab.lib.pagesizes import A4, landscape
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

MM = 72.0 / 25.4
FONT_DIR = "/usr/share/fonts/truetype/liberation/"

AGENTS_PER_TEAM = 4
LINES_PER_AGENT = 10
DETAIL_H = 3.0
AGENT_FOOTER_H = 4.0
TEAM_FOOTER_H = 5.0
MARGIN = 6.35
HEADER_H = 30.0
FOOTER_H = 5.0

# Column grid: (left, width) in mm from the left margin.
TEXT_COLS = [(1.323, 64.294), (67.186, 63.765)]
NUM_COLS = [(136.525, 14.023), (152.657, 15.610), (170.129, 15.610), (188.119, 14.817),
            (204.523, 16.669), (223.309, 16.404), (243.296, 10.576), (256.646, 8.203),
            (267.746, 15.338)]
RULES = [0, 134.336, 151.035, 169.040, 187.356, 203.770, 221.735, 242.766, 255.127, 266.223, 284.035]
SUM_COLS = [0, 1, 2, 3, 4, 5, 8]


def fmt(value, decimals):
    """'#,0.00;-#,0.00' with comma decimals and point thousands, half away from zero."""
    text = "%.14e" % abs(value)
    mant, exp = text.split("e")
    digits = mant.replace(".", "")
    point = int(exp) + 1
    if point < 0:
        digits = "0" * (-point) + digits
        point = 0
    keep = point + decimals
    digits = digits.ljust(keep + 1, "0")
    up = digits[keep] >= "5"
    n = int(digits[:keep] or "0") + (1 if up else 0)
    s = str(n).rjust(decimals + 1, "0")
    int_part, dec = s[:len(s) - decimals], s[len(s) - decimals:]
    groups = []
    while len(int_part) > 3:
        groups.insert(0, int_part[-3:])
        int_part = int_part[:-3]
    groups.insert(0, int_part)
    out = ".".join(groups) + ("," + dec if decimals else "")
    if value < 0 and n != 0:
        out = "-" + out
    return out


def row_values(i):
    """The same deterministic figures as the C++ benchmark's rows."""
    base = (i * 7919) % 100000
    return [base / 7.0, base / 3.0 + 0.005, base * 1.25, base / 11.0,
            base / 5.0, base * 0.75 - 1000.0, float(1 + i % 9), (i % 500) / 100.0, base * 0.031]


def main():
    pages = int(sys.argv[1])
    out = sys.argv[2]
    pdfmetrics.registerFont(TTFont("LiberationSans", FONT_DIR + "LiberationSans-Regular.ttf"))
    pdfmetrics.registerFont(TTFont("LiberationSans-Bold", FONT_DIR + "LiberationSans-Bold.ttf"))
    start = time.process_time()
    width, height = landscape(A4)
    c = canvas.Canvas(out, pagesize=(width, height), pageCompression=1)
    c.setTitle("Report")

    def y_of(mm_from_top):
        return height - mm_from_top * MM

    def text(x, top, w, s, align, font, size):
        c.setFont(font, size)
        base = y_of(top) - size * 0.905  # baseline below the box's top
        if align == "right":
            c.drawRightString((MARGIN + x + w) * MM, base, s)
        elif align == "center":
            c.drawCentredString((MARGIN + x + w / 2) * MM, base, s)
        else:
            c.drawString((MARGIN + x) * MM, base, s)

    def rules(top, h):
        c.setLineWidth(0.75)
        for r in RULES:
            c.line((MARGIN + r) * MM, y_of(top), (MARGIN + r) * MM, y_of(top + h))

    def sums(top, values):
        for si, ci in enumerate(SUM_COLS):
            x, w = NUM_COLS[ci]
            text(x, top, w, fmt(values[si], 3 if ci in (0, 3) else 2), "right", "LiberationSans-Bold", 7)

    row = 0
    for page in range(pages):
        team = "Equipe %05d" % page
        # Page header.
        text(148.961, 2, 135.467, "Relatório Análise Comissões Faturamento x Liquidação", "right",
             "LiberationSans-Bold", 14)
        c.line(MARGIN * MM, y_of(MARGIN + 14.817), (MARGIN + 284.035) * MM, y_of(MARGIN + 14.817))
        for k, cap in enumerate(["Empresa:", "Agente:", "Período:", "Equipes:"]):
            text(0, MARGIN + 16 + k * 2.5, 27.257, cap, "right", "LiberationSans", 8)
        for (x, w), cap in zip(NUM_COLS, ["Qtde", "Peso", "Valor", "Qtde", "Peso", "Valor", "Tabela", "%", "Valor"]):
            text(x, MARGIN + 25, w, cap, "right", "LiberationSans-Bold", 8)
        y = MARGIN + HEADER_H
        team_sums = [0.0] * len(SUM_COLS)
        for a in range(AGENTS_PER_TEAM):
            agent = "%d Agente %05d-%d" % (page * 10 + a, page, a)
            agent_sums = [0.0] * len(SUM_COLS)
            for k in range(LINES_PER_AGENT):
                vals = row_values(row)
                row += 1
                if a == 0 and k == 0:
                    text(*TEXT_COLS[0][:1], y, TEXT_COLS[0][1], team, "left", "LiberationSans", 8)
                if k == 0:
                    text(TEXT_COLS[1][0], y, TEXT_COLS[1][1], agent, "left", "LiberationSans", 8)
                for ci, ((x, w), v) in enumerate(zip(NUM_COLS, vals)):
                    dec = 3 if ci in (0, 3) else 2
                    s = str(int(v)) if ci == 6 else fmt(v, dec)
                    text(x, y, w, s, "center" if ci == 6 else "right", "LiberationSans", 7)
                for si, ci in enumerate(SUM_COLS):
                    agent_sums[si] += vals[ci]
                rules(y, DETAIL_H)
                y += DETAIL_H
            sums(y, agent_sums)
            for si in range(len(SUM_COLS)):
                team_sums[si] += agent_sums[si]
            rules(y, AGENT_FOOTER_H)
            y += AGENT_FOOTER_H
        sums(y, team_sums)
        c.line(MARGIN * MM, y_of(y), (MARGIN + 284.035) * MM, y_of(y))
        # Page footer.
        fy = 210 - MARGIN - FOOTER_H
        c.line(MARGIN * MM, y_of(fy), (MARGIN + 284.035) * MM, y_of(fy))
        text(0, fy + 0.53, 60, "VANTORIS - Software", "left", "LiberationSans", 8)
        text(246.207, fy + 0.53, 25, "15/12/2026 03:00:00", "left", "LiberationSans", 8)
        text(273.452, fy + 0.53, 25, "Página %d de %d" % (page + 1, pages), "left", "LiberationSans", 8)
        c.showPage()
    c.save()
    seconds = time.process_time() - start
    print("reportlab pages=%d seconds=%.3f pages_per_second=%.1f" % (pages, seconds, pages / seconds))


if __name__ == "__main__":
    main()

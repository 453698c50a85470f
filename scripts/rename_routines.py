#!/usr/bin/env python3
"""Renames the upper-case routines the headers once exported to their descriptive names: in
code tokens (never inside string literals), in comments and docs where the text names the
routine. Run over a tree (a branch made before the renaming): scripts/rename_routines.py DIR.
docs/architecture.md keeps the old names in its glossary and is left alone."""
import os, re, sys

top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
TABLE = '''
AUTOSS run_steady_state
CHECK press_button
CTR40 centre_label
DEFINECOLORS fill_colour_list
DIVCK check_divisors
DOSENS write_sensitivity_table
EDIT edit_deck
ERROR report_format_error
FILEOPEN open_file_dialog
FLOCMP compute_hydraulics
FLOWS read_flow_group
GETPREF read_preferences
GRAPH write_plot_records
GRAPHICSMODE1 show_deck_title
HALVERON run_desktop_program
HEXCOLOR colour_rgb
INITIALSETTINGS build_menu_bar
INTER interpolate_to_junctions
JKFND junction_at_mile
LOAD open_deck
NAMEFILES derive_file_names
NETDAT read_data_group
NUMCK check_state_numbers
OUTGO write_report_table
OVER edit_measured_data
PERFORM press_button
PLTQUAL enable_quantity_buttons
QALCMP build_mass_balance
QALOUT write_predicted_table
QUALIN read_quality_group
RDOBS read_observations
RDPRD read_base_plot
RDSEN read_sensitivity_plot
REAERC compute_reaeration
SETDEFCOL set_default_colours
SETENABLE set_enabled_boxes
SETPREF write_preferences
SETUP set_up_run
SOLVEX solve_tridiagonal
SUMMARY write_summary
TABU table_value
UNITS fill_unit_tables
VIEWCHECK view_check_findings
VIEWOUT show_report
VIEWSEN view_sensitivity_table
WINDRAW draw_graph
WINPLOT show_plot_window
WINPREF edit_preferences
WINSENS edit_sensitivity_sets
WINSTART start_session
XQT execute_deck
'''
pairs = [l.split() for l in TABLE.splitlines() if l.strip()]
names = dict(pairs)
# Upper-case words that are also message words or domain words: renamed in prose only when
# written as code (`NAME`, NAME(, ::NAME).
ambiguous = {'ERROR', 'CHECK', 'LOAD', 'EDIT', 'OVER', 'GRAPH', 'SETUP', 'SUMMARY', 'UNITS', 'INTER',
             'HALVERON', 'PERFORM', 'FLOWS'}
# In the comments of the code these name the routine whenever they stand alone.
comment_words = {'GRAPH', 'SETUP', 'UNITS', 'INTER'}
word = re.compile(r'\b(' + '|'.join(sorted(names, key=len, reverse=True)) + r')\b')

def in_code(text):
    return word.sub(lambda m: names[m.group(1)], text)

def in_prose(text, ambiguous=ambiguous):
    def sub(m):
        n = m.group(1)
        if n not in ambiguous:
            return names[n]
        s, e = m.start(1), m.end(1)
        before = text[max(0, s - 2):s]
        after = text[e:e + 1]
        if before.endswith('`') or before.endswith('::') or after == '(' or (before.endswith('`') and after == '`'):
            return names[n]
        return n
    return word.sub(sub, text)

def cpp(src):
    out, i, n = [], 0, len(src)
    code_start = 0
    def flush(upto):
        out.append(in_code(src[code_start:upto]))
    while i < n:
        c = src[i]
        if src.startswith('//', i):
            flush(i); j = src.find('\n', i); j = n if j < 0 else j
            out.append(in_prose(src[i:j], ambiguous - comment_words)); i = code_start = j; continue
        if src.startswith('/*', i):
            flush(i); j = src.find('*/', i + 2); j = n if j < 0 else j + 2
            out.append(in_prose(src[i:j], ambiguous - comment_words)); i = code_start = j; continue
        m = re.match(r'(u8|u|U|L)?R"([^(\s]*)\(', src[i:i + 40])
        if m and (i == 0 or not (src[i - 1].isalnum() or src[i - 1] == '_')):
            flush(i); end = ')' + m.group(2) + '"'; j = src.find(end, i + m.end()); j = n if j < 0 else j + len(end)
            out.append(src[i:j]); i = code_start = j; continue
        if c == '"' or (c == "'" and not (i > 0 and src[i - 1].isalnum())):
            flush(i); j = i + 1
            while j < n and src[j] != c:
                j += 2 if src[j] == '\\' else 1
            j = min(n, j + 1)
            out.append(src[i:j]); i = code_start = j; continue
        i += 1
    flush(n)
    return ''.join(out)

changed = []
for root, dirs, files in os.walk(top):
    dirs[:] = [d for d in dirs if d not in ('.git', 'build', 'corpus', 'golden', 'fixtures')]
    if os.path.relpath(root, top) == 'scripts':
        files = [f for f in files if f != 'rename_routines.py']
    for f in files:
        p = os.path.join(root, f)
        rel = os.path.relpath(p, top)
        if f.endswith(('.cpp', '.h', '.hpp')):
            fn = cpp
        elif f.endswith(('.md', '.py', '.txt')) and rel != 'docs/architecture.md':
            fn = lambda text: word.sub(lambda m: m.group(1) if m.group(1) in ambiguous else names[m.group(1)], text)
        else:
            continue
        src = open(p, encoding='utf-8', errors='surrogateescape').read()
        new = fn(src)
        if new != src:
            open(p, 'w', encoding='utf-8', errors='surrogateescape').write(new)
            changed.append(rel)
print(len(changed), 'files changed')

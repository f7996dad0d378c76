#!/usr/bin/env python3
"""Generate a dataflow model class (header and source) from a netlist.

The netlist format is described in FORMAT.md beside this file. Standard
library only, so any Python 3 runs it.
"""

import argparse
import difflib
import json
import os
import re
import sys

QMB = "QuorvelixModelBuilder::"


class NetlistError(Exception):
    pass


# --------------------------------------------------------------------------
# Block kinds: C++ type, header, ports and fields. A port name ending in []
# is a bus; 'int' in out_types marks an int port.
# --------------------------------------------------------------------------
class Kind:
    def __init__(self, alias, ctype, header, ins, outs, fields=None, fixed=None,
                 int_ports=(), setup_buses=(), fixed_buses=None):
        self.alias = alias          # short name of ctype in the connection table
        self.ctype = ctype
        self.header = header
        self.ins = ins
        self.outs = outs
        self.fields = fields or {}
        self.fixed = fixed or []
        self.int_ports = set(int_ports)
        self.setup_buses = set(setup_buses)      # buses sized in Setup
        self.fixed_buses = fixed_buses or {}     # buses the block sizes itself

    def ports(self):
        return self.ins + self.outs


CB = QMB + "CircularBuffer<double>"
KINDS = {
    "gain": Kind("Gain", QMB + "Gain<double>", "PrimitiveBlocks.h", ["input"], ["output"],
                 fields={"m_Gain": "double"}),
    "sub": Kind("Sub", QMB + "Sub<double>", "PrimitiveBlocks.h", ["pos", "neg[]"], ["output"],
                setup_buses=["neg"]),
    "fork": Kind("Fork", QMB + "Fork<" + CB + ">", "PrimitiveBlocks.h", ["input"], ["output[]"],
                 setup_buses=["output"]),
    "mux": Kind("Mux", QMB + "Mux<" + CB + ">", "PrimitiveBlocks.h", ["input[]"], ["output"],
                fixed=[("BlockSize", "1")], setup_buses=["input"]),
    "const": Kind("Const", QMB + "ConstUnTimed<double>", "PrimitiveBlocks.h", [], ["output"],
                  fields={"Value": "double"}, fixed=[("m_iInitialDelay", "0")]),
    "d2i": Kind("DoubleToInt", QMB + "ScalarToScalar<" + CB + ", " + QMB + "CircularBuffer<int>, "
                + QMB + "TypeConverterRound, " + QMB + "DFModel>",
                "TypeConverter.h", ["input"], ["output"], int_ports=["output"]),
    "sdiir": Kind("SDomainIIR", QMB + "SDomainIIR", "SDomainIIR.h", ["m_dInput"], ["m_dOutput[]"],
                  fields={"SampleRate": "double", "m_FreqUnit": "enum"},
                  fixed_buses={"m_dOutput": 1}),
    "bessel": Kind("BesselLPF", QMB + "BesselLPF", "BesselLPF.h", ["Input"], ["Output"],
                   fields={"Bandwidth": "double", "SampleRate": "double",
                           "BesselOrder": "int", "NumTaps": "int", "FFTSize": "int"}),
    "fir": Kind("FIR", QMB + "FIR<double, false>", "FIR.h", ["m_input"], ["m_output"],
                fields={"m_iNumTaps": "int", "Decimation": "int",
                        "DecimationPhase": "int", "Interpolation": "int"}),
    "tanh": Kind("TrigTanh", QMB + "TrigTanh", "Trig.h", ["m_dInput"], ["m_dOutput"]),
    "jitter": Kind("JitterGenerator", QMB + "JitterGenerator", "JitterGenerator.h", ["Input"], ["Output"],
                   fields={"SamplesPerBit": "int", "SampleInterval": "double",
                           "Latency": "int", "RJ": "double", "DJ": "double"}),
}

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
INT_LITERAL = re.compile(r"^-?[0-9]+$")


# --------------------------------------------------------------------------
# Source reading
# --------------------------------------------------------------------------
def logical_lines(text, origin):
    """(line number, text) pairs: comments gone, continuations joined."""
    text = text.replace("\u2212", "-")
    out = []
    pending, start = "", 0
    for number, raw in enumerate(text.splitlines(), 1):
        line = re.sub(r"(^|\s)#.*$", "", raw).rstrip()
        if not pending:
            start = number
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        line = (pending + line).strip()
        pending = ""
        if line:
            out.append((start, line))
    if pending:
        raise NetlistError("%s: continuation at end of file" % origin)
    return out


class Table:
    """Gain and pole/zero lists of one s-domain filter, as literal texts."""
    LISTS = ("real_poles", "complex_poles", "real_zeros", "complex_zeros")

    def __init__(self, name):
        self.name = name
        self.gain = None
        self.lists = {key: None for key in self.LISTS}

    def values(self):
        """Numeric form, for comparing two reads of one table."""
        def num(text):
            return float(text)
        out = {"gain": num(self.gain)}
        for key in self.LISTS:
            out[key] = [tuple(num(v) for v in e) if isinstance(e, tuple) else num(e)
                        for e in self.lists[key]]
        return out

    def check(self):
        if self.gain is None or any(v is None for v in self.lists.values()):
            raise NetlistError("table %s: gain and all four lists are needed" % self.name)


def parse_number(text, where):
    text = text.strip()
    try:
        float(text)
    except ValueError:
        raise NetlistError("%s: not a number: %r" % (where, text))
    return text


def parse_table_list(key, text, where):
    entries = [e.strip() for e in text.split(";") if e.strip()]
    if key.startswith("complex"):
        out = []
        for e in entries:
            m = re.match(r"^\(\s*([^,]+?)\s*,\s*([^)]+?)\s*\)$", e)
            if not m:
                raise NetlistError("%s: complex entry %r is not (re, im)" % (where, e))
            out.append((parse_number(m.group(1), where), parse_number(m.group(2), where)))
        return out
    return [parse_number(e, where) for e in entries]


def json_tables(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    tables = {}
    for flt in data["filters"]:
        t = Table("%s.%s" % (flt["bank"], flt["name"]))
        t.gain = repr(float(flt["m_dGain"]))
        t.lists["real_poles"] = [repr(float(v)) for v in flt["m_RealPoles"]]
        t.lists["complex_poles"] = [(repr(float(a)), repr(float(b)))
                                    for a, b in flt["m_ComplexConjugatePoles"]]
        t.lists["real_zeros"] = [repr(float(v)) for v in flt["m_RealZeros"]]
        t.lists["complex_zeros"] = [(repr(float(a)), repr(float(b)))
                                    for a, b in flt["m_ComplexConjugateZeros"]]
        t.check()
        tables[t.name] = t
    return tables


class Source:
    """The top-level statements of a netlist file."""

    def __init__(self, path):
        self.path = path
        self.model = None          # (name, body lines)
        self.templates = {}        # name -> (params, body lines)
        self.tables = {}
        self.json_tables = {}
        with open(path, encoding="utf-8") as f:
            lines = logical_lines(f.read(), path)
        self._read(lines)
        self._merge_tables()

    def _where(self, number):
        return "%s:%d" % (self.path, number)

    def _read(self, lines):
        i = 0
        while i < len(lines):
            number, line = lines[i]
            words = line.split()
            if words[0] == "tables" and len(words) == 2:
                path = os.path.join(os.path.dirname(self.path), words[1])
                self.json_tables.update(json_tables(path))
                i += 1
                continue
            if words[0] not in ("model", "template", "table") or len(words) < 2:
                raise NetlistError("%s: unexpected %r" % (self._where(number), line))
            body, i = self._body(lines, i + 1, number)
            head = line[len(words[0]):].strip()
            if words[0] == "model":
                if self.model:
                    raise NetlistError("%s: second model" % self._where(number))
                self.model = (head, body)
            elif words[0] == "template":
                m = re.match(r"^(\w+)\s*(?:\((.*)\))?$", head)
                if not m:
                    raise NetlistError("%s: bad template head" % self._where(number))
                params = [p.strip() for p in (m.group(2) or "").split(",") if p.strip()]
                self.templates[m.group(1)] = (params, body)
            else:
                self.tables[head] = self._table(head, body)
        if not self.model:
            raise NetlistError("%s: no model" % self.path)

    def _body(self, lines, i, start):
        body = []
        while i < len(lines):
            if lines[i][1] == "end":
                return body, i + 1
            body.append(lines[i])
            i += 1
        raise NetlistError("%s: missing end" % self._where(start))

    def _table(self, name, body):
        t = Table(name)
        for number, line in body:
            key, _, rest = line.partition(" ")
            where = self._where(number)
            if key == "gain":
                t.gain = parse_number(rest, where)
            elif key in Table.LISTS:
                t.lists[key] = parse_table_list(key, rest, where)
            else:
                raise NetlistError("%s: unknown table line %r" % (where, key))
        t.check()
        return t

    def _merge_tables(self):
        for name, t in self.json_tables.items():
            if name in self.tables:
                if self.tables[name].values() != t.values():
                    raise NetlistError("table %s differs between %s and the JSON tables"
                                       % (name, self.path))
            else:
                self.tables[name] = t


# --------------------------------------------------------------------------
# The class tree
# --------------------------------------------------------------------------
class Block:
    def __init__(self, name, kind, fields, where):
        self.name = name
        self.kind = kind
        self.fields = fields        # list of (field, value)
        self.where = where
        self.path = None            # member path from the model, as a list


class Sub:
    def __init__(self, name, cls, pushes):
        self.name = name
        self.cls = cls
        self.pushes = pushes


class Class:
    def __init__(self, path, is_model, model_name=None):
        self.path = path            # member names from the model down
        self.is_model = is_model
        self.name = model_name if is_model else "Subnetwork_" + "_".join(path)
        self.members = []           # ordered: ('port'|'var'|'param'|'derive'|'block'|'sub', obj)
        self.connects = []          # (from, to, where)
        self.run = []
        self.order = None
        self.expect = []
        self.schedule = "written"
        self.min_samples_per_bit = 0
        self.ports = {}             # model only: name -> 'in'|'out'

    def blocks(self):
        return [m for k, m in self.members if k == "block"]

    def subs(self):
        return [m for k, m in self.members if k == "sub"]

    def member(self, name):
        for k, m in self.members:
            if k in ("block", "sub") and m.name == name:
                return m
        return None

    def vars(self, kinds):
        return [m for k, m in self.members if k in kinds]

    def derived(self):
        return self.vars(("derive",))


class Builder:
    def __init__(self, source):
        self.source = source

    def build(self):
        name, body = self.source.model
        model = Class([], True, name)
        self._fill(model, body)
        return model

    def _fill(self, cls, body, seen=None):
        seen = set() if seen is None else seen
        for number, line in body:
            where = "%s:%d" % (self.source.path, number)
            words = line.split()
            key = words[0]
            if key == "include":
                self._fill(cls, self._instantiate(line[len(key):].strip(), where), seen)
                continue
            handler = getattr(self, "_st_" + key, None)
            if handler is None:
                raise NetlistError("%s: unknown statement %r" % (where, key))
            declared = handler(cls, line[len(key):].strip(), where)
            if declared:
                if declared in seen:
                    raise NetlistError("%s: %s declared twice" % (where, declared))
                seen.add(declared)

    def _st_port(self, cls, rest, where):
        words = rest.split()
        if not cls.is_model or len(words) != 2 or words[0] not in ("in", "out"):
            raise NetlistError("%s: port in|out NAME, in the model only" % where)
        cls.ports[words[1]] = words[0]
        cls.members.append(("port", (words[0], words[1])))
        return words[1]

    def _var(self, cls, rest, where, kind):
        m = re.match(r"^(\w+)\s*=\s*(.+)$", rest)
        if not m:
            raise NetlistError("%s: expected NAME = VALUE" % where)
        if kind == "param" and not cls.is_model:
            raise NetlistError("%s: param belongs to the model" % where)
        cls.members.append((kind, (m.group(1), m.group(2).strip())))
        return m.group(1)

    def _st_var(self, cls, rest, where):
        return self._var(cls, rest, where, "var")

    def _st_param(self, cls, rest, where):
        return self._var(cls, rest, where, "param")

    def _st_derive(self, cls, rest, where):
        return self._var(cls, rest, where, "derive")

    def _st_block(self, cls, rest, where):
        words = rest.split()
        if len(words) < 2 or words[0] not in KINDS or not IDENT.match(words[1]):
            raise NetlistError("%s: block KIND NAME [field=value ...]" % where)
        fields = []
        for w in words[2:]:
            f, eq, v = w.partition("=")
            if not eq or not v:
                raise NetlistError("%s: field %r is not field=value" % (where, w))
            fields.append((f, v))
        kind = KINDS[words[0]]
        for f, _ in fields:
            special = {"sdiir": ("table",), "fir": ("taps",)}.get(words[0], ())
            if f not in kind.fields and f not in special:
                raise NetlistError("%s: kind %s has no field %s" % (where, words[0], f))
        blk = Block(words[1], words[0], fields, where)
        blk.path = cls.path + [words[1]]
        cls.members.append(("block", blk))
        if words[0] == "mux":
            cls.members.append(("control", words[1] + "_control_CircularBuffer"))
        return words[1]

    def _instantiate(self, call, where):
        """Body lines of the template call NAME[(args)], parameters substituted."""
        m = re.match(r"^(\w+)\s*(?:\(([^)]*)\))?$", call)
        if not m or m.group(1) not in self.source.templates:
            raise NetlistError("%s: no template %r" % (where, call))
        tname, args = m.groups()
        params, body = self.source.templates[tname]
        args = [a.strip() for a in (args or "").split(",") if a.strip()]
        if len(args) != len(params):
            raise NetlistError("%s: template %s takes %d arguments" % (where, tname, len(params)))
        values = dict(zip(params, args))

        def substitute(text):
            def repl(mo):
                if mo.group(1) not in values:
                    raise NetlistError("%s: $%s is not a parameter of %s" % (where, mo.group(1), tname))
                return values[mo.group(1)]
            return re.sub(r"\$(\w+)", repl, text)
        return [(n, substitute(t)) for n, t in body]

    def _st_sub(self, cls, rest, where):
        m = re.match(r"^(\w+)\s+(\w+\s*(?:\([^)]*\))?)\s*(.*)$", rest)
        if not m:
            raise NetlistError("%s: sub NAME TEMPLATE[(args)] [var=expr ...]" % where)
        name, call, pushes = m.groups()
        child = Class(cls.path + [name], False)
        self._fill(child, self._instantiate(call.strip(), where))
        push_list = []
        for w in pushes.split():
            v, eq, e = w.partition("=")
            if not eq:
                raise NetlistError("%s: push %r is not var=expression" % (where, w))
            if v not in [x[0] for x in child.vars(("var",))]:
                raise NetlistError("%s: %s has no var %s" % (where, child.name, v))
            push_list.append((v, e))
        cls.members.append(("sub", Sub(name, child, push_list)))
        return name

    def _st_connect(self, cls, rest, where):
        a, arrow, b = rest.partition("->")
        if not arrow:
            raise NetlistError("%s: connect FROM -> TO" % where)
        cls.connects.append((a.strip(), b.strip(), where))

    def _st_run(self, cls, rest, where):
        cls.run.extend((w, where) for w in rest.split())

    def _st_order(self, cls, rest, where):
        cls.order = (rest.split(), where)

    def _st_expect(self, cls, rest, where):
        words = rest.split()
        if not cls.is_model or len(words) != 2:
            raise NetlistError("%s: expect WHAT COUNT, in the model" % where)
        cls.expect.append((words[0], int(words[1]), where))

    def _st_schedule(self, cls, rest, where):
        if not cls.is_model or rest not in ("written", "levels", "flat"):
            raise NetlistError("%s: schedule written|levels|flat, in the model" % where)
        cls.schedule = rest

    def _st_min_samples_per_bit(self, cls, rest, where):
        if not cls.is_model or not re.match(r"^\d+$", rest):
            raise NetlistError("%s: min_samples_per_bit COUNT (a whole number), in the model" % where)
        cls.min_samples_per_bit = int(rest)


# --------------------------------------------------------------------------
# Netlist resolution and checks
# --------------------------------------------------------------------------
class End:
    """One end of a connection, resolved to the model's coordinates."""

    def __init__(self, path, port, index, block, kind_of_end):
        self.path = path          # member path of the block/buffer (list)
        self.port = port          # port name, or None for a buffer end
        self.index = index        # bus element or None
        self.block = block        # Block or None
        self.end = kind_of_end    # 'block', 'control', 'modelport'

    def key(self):
        return (tuple(self.path), self.port, self.index)

    def name(self, model):
        """Part of the connection member's name."""
        if self.end == "modelport":
            return self.path[0]
        parts = list(self.path) + ([self.port] if self.port else [])
        text = "_".join(parts)
        if self.index is not None:
            text += "_%d_" % self.index
        return text

    def expr(self):
        """The C++ buffer expression from the model class."""
        if self.end == "modelport":
            return self.path[0] + "_CirBuf"
        text = ".".join(list(self.path) + ([self.port] if self.port else []))
        if self.index is not None:
            text += "[%d]" % self.index
        return text

    def is_int(self):
        if self.end == "control":
            return True
        return self.block is not None and self.port in KINDS[self.block.kind].int_ports


class Connection:
    def __init__(self, src, dst, where):
        self.src = src
        self.dst = dst
        self.where = where

    def ctype(self):
        return "int" if self.src.is_int() else "double"

    def member(self, model):
        return "m_pBuffer_" + self.src.name(model) + "_To_" + self.dst.name(model)


class Netlist:
    def __init__(self, model, source):
        self.model = model
        self.source = source
        self.connections = []
        self.buses = {}           # (block path tuple, port) -> count
        self._resolve(model)
        self._check_ports()
        self.init_blocks = self._init_order(model)
        self.run_blocks = self._run_order(model)
        self._check_run()
        if model.schedule in ("levels", "flat"):
            self.run_blocks = self._level_schedule()
        self._order_connections()
        self._check_expect()

    # --- ends ---
    def _end(self, cls, text, where, direction):
        m = re.match(r"^([\w.]+?)(?:\[(\d+)\])?$", text)
        if not m:
            raise NetlistError("%s: bad port %r" % (where, text))
        parts = m.group(1).split(".")
        index = int(m.group(2)) if m.group(2) is not None else None
        if cls.is_model and len(parts) == 1 and parts[0] in cls.ports:
            want = "in" if direction == "from" else "out"
            if cls.ports[parts[0]] != want:
                raise NetlistError("%s: model port %s cannot be a %s end" % (where, parts[0], direction))
            return End([parts[0]], None, None, None, "modelport")
        owner = cls
        for p in parts[:-2]:
            sub = owner.member(p)
            if not isinstance(sub, Sub):
                raise NetlistError("%s: %s is not a subnetwork in %r" % (where, p, text))
            owner = sub.cls
        if len(parts) >= 1 and parts[-1].endswith("_control_CircularBuffer"):
            if len(parts) > 1:
                sub = owner.member(parts[-2])
                if not isinstance(sub, Sub):
                    raise NetlistError("%s: bad control buffer path %r" % (where, text))
                owner = sub.cls
            mux = owner.member(parts[-1][:-len("_control_CircularBuffer")])
            if not isinstance(mux, Block) or mux.kind != "mux" or direction != "to" or index is not None:
                raise NetlistError("%s: %r is no multiplexer's control buffer end" % (where, text))
            return End(owner.path + [parts[-1]], None, None, mux, "control")
        if len(parts) < 2:
            raise NetlistError("%s: %r names no block port" % (where, text))
        blk = owner.member(parts[-2])
        if not isinstance(blk, Block):
            raise NetlistError("%s: %s is not a block in %r" % (where, parts[-2], text))
        kind = KINDS[blk.kind]
        port = parts[-1]
        ports = kind.ins if direction == "to" else kind.outs
        if port + "[]" in ports:
            if index is None:
                raise NetlistError("%s: bus port %r needs an index" % (where, text))
        elif port in ports:
            if index is not None:
                raise NetlistError("%s: %r is not a bus" % (where, text))
        else:
            raise NetlistError("%s: %s has no %s port %s" % (where, blk.name,
                               "input" if direction == "to" else "output", port))
        return End(blk.path, port, index, blk, "block")

    def _resolve(self, cls):
        for a, b, where in cls.connects:
            src = self._end(cls, a, where, "from")
            dst = self._end(cls, b, where, "to")
            if src.is_int() != dst.is_int():
                raise NetlistError("%s: int and double ends joined" % where)
            self.connections.append(Connection(src, dst, where))
        for sub in cls.subs():
            self._resolve(sub.cls)

    def _all_blocks(self, cls):
        out = list(cls.blocks())
        for sub in cls.subs():
            out.extend(self._all_blocks(sub.cls))
        return out

    def _check_ports(self):
        used = {}
        for c in self.connections:
            for e in (c.src, c.dst):
                if e.key() in used:
                    raise NetlistError("%s: %s already connected at %s"
                                       % (c.where, e.expr(), used[e.key()]))
                used[e.key()] = c.where
        for blk in self._all_blocks(self.model):
            kind = KINDS[blk.kind]
            for port in kind.ports():
                if port.endswith("[]"):
                    name = port[:-2]
                    idx = sorted(k[2] for k in used if k[0] == tuple(blk.path) and k[1] == name)
                    if idx != list(range(len(idx))) or not idx:
                        raise NetlistError("%s: bus %s.%s has elements %s connected"
                                           % (blk.where, blk.name, name, idx))
                    fixed = kind.fixed_buses.get(name)
                    if fixed is not None and len(idx) != fixed:
                        raise NetlistError("%s: bus %s.%s holds %d elements"
                                           % (blk.where, blk.name, name, fixed))
                    self.buses[(tuple(blk.path), name)] = len(idx)
                elif (tuple(blk.path), port, None) not in used:
                    raise NetlistError("%s: port %s.%s not connected" % (blk.where, blk.name, port))
            if blk.kind == "mux":
                ctl = tuple(blk.path[:-1] + [blk.name + "_control_CircularBuffer"])
                if (ctl, None, None) not in used:
                    raise NetlistError("%s: control of %s not connected" % (blk.where, blk.name))
        for name, direction in self.model.ports.items():
            if ((name,), None, None) not in used:
                raise NetlistError("model port %s not connected" % name)

    # --- orders ---
    def _members_in_order(self, cls):
        names = [m.name for k, m in cls.members if k in ("block", "sub")]
        if cls.order is None:
            return names
        listed, where = cls.order
        if listed == ["sorted"]:
            return sorted(names, key=lambda s: s.encode())
        if sorted(listed) != sorted(names):
            raise NetlistError("%s: order must list every block and subnetwork once" % where)
        return listed

    def _init_order(self, cls):
        out = []
        for name in self._members_in_order(cls):
            m = cls.member(name)
            out.extend([m] if isinstance(m, Block) else self._init_order(m.cls))
        return out

    def _run_order(self, cls):
        out = []
        for name, where in cls.run:
            m = cls.member(name)
            if m is None:
                raise NetlistError("%s: run names unknown member %s" % (where, name))
            out.extend([m] if isinstance(m, Block) else self._run_order(m.cls))
        return out

    def _check_run(self):
        ids = [id(b) for b in self.run_blocks]
        every = self._all_blocks(self.model)
        if len(set(ids)) != len(ids) or set(ids) != set(id(b) for b in every):
            missing = [".".join(b.path) for b in every if id(b) not in ids]
            raise NetlistError("run order must fire every block exactly once (missing %s)" % missing)
        position = {id(b): i for i, b in enumerate(self.run_blocks)}
        for c in self.connections:
            if c.src.end != "block":
                continue
            consumer = c.dst.block
            if consumer is None:
                continue
            if position[id(c.src.block)] >= position[id(consumer)]:
                raise NetlistError("%s: %s fires before its producer %s"
                                   % (c.where, ".".join(consumer.path), ".".join(c.src.block.path)))

    def _level_schedule(self):
        """The run order regrouped by depth in the block graph: every block
        fires one level after the latest of its producers, blocks of one level
        in their written order. Consecutive blocks are then mostly independent
        (the eighteen transmit branches advance side by side), which lets the
        processor overlap their work; the samples are the same for every
        topological order. Multiplexers fire by depth like every block, but
        silently: Run posts their messages at its end, in the multiplexers'
        written order (kept here), so the order of the messages does not
        change."""
        self.mux_written = [b for b in self.run_blocks if b.kind == "mux"]
        producers = {id(b): [] for b in self.run_blocks}
        for c in self.connections:
            if c.src.end == "block" and c.dst.block is not None:
                producers[id(c.dst.block)].append(c.src.block)
        level = {}
        for b in self.run_blocks:   # written order is topological
            level[id(b)] = 1 + max([level[id(p)] for p in producers[id(b)]] or [-1])
        position = {id(b): i for i, b in enumerate(self.run_blocks)}
        self.run_levels = level
        return sorted(self.run_blocks, key=lambda b: (level[id(b)], position[id(b)]))

    def _order_connections(self):
        first = [c for c in self.connections if c.src.end == "modelport"]
        last = [c for c in self.connections if c.dst.end == "modelport"]
        rank = {id(b): i for i, b in enumerate(self.init_blocks)}
        rest = [c for c in self.connections if c not in first and c not in last]
        rest.sort(key=lambda c: (rank[id(c.src.block)], c.src.index or 0))
        self.connections = first + last + rest

    def _check_expect(self):
        blocks = self.init_blocks
        counts = {
            "blocks": len(blocks),
            "connections": len(self.connections),
            "int_connections": sum(1 for c in self.connections if c.ctype() == "int"),
        }
        for kind in KINDS:
            counts[kind] = sum(1 for b in blocks if b.kind == kind)
        for what, count, where in self.model.expect:
            if what not in counts:
                raise NetlistError("%s: cannot count %s" % (where, what))
            if counts[what] != count:
                raise NetlistError("%s: expected %d %s, the netlist has %d"
                                   % (where, count, what, counts[what]))

    def fir_blocks(self):
        return [b for b in self.init_blocks if b.kind == "fir"]

    def flat(self):
        return self.model.schedule == "flat"


# --------------------------------------------------------------------------
# The parameters behind the multiplexer controls
# --------------------------------------------------------------------------
class ControlRules:
    """Where each multiplexer's control comes from: the wires into every
    block, the class that holds each block and the pushes into each
    subnetwork, so that a control can be traced back to a model parameter
    minus a constant, and each parameter's accepted values named."""

    def __init__(self, netlist):
        self.n = netlist
        self.model = netlist.model
        self.feeds = {}       # consumer end key -> producer end key
        self.connection = {}  # producer end key -> Connection
        for c in netlist.connections:
            self.feeds[c.dst.key()] = c.src.key()
            self.connection[c.src.key()] = c
        self.owner = {}       # id(block) -> its class
        self.parent = {}      # id(class) -> (parent class, {var: pushed expression})
        self._walk(self.model)
        self.muxes = [b for b in netlist.init_blocks if b.kind == "mux"]

    def _walk(self, cls):
        for b in cls.blocks():
            self.owner[id(b)] = cls
        for sub in cls.subs():
            self.parent[id(sub.cls)] = (cls, dict(sub.pushes))
            self._walk(sub.cls)

    @staticmethod
    def path(block):
        return ".".join(block.path)

    def input_key(self, block, port, index=None):
        return self.feeds[(tuple(block.path), port, index)]

    def bus_size(self, block, port):
        return self.n.buses[(tuple(block.path), port)]

    # --- the parameter behind each control ---
    def _resolve_var(self, cls, name):
        """A var of a class traced up through the pushes: ('param', name) for a
        model parameter, ('value', float) for a literal, None otherwise."""
        while True:
            if cls.is_model:
                if name in [v for v, _ in cls.vars(("param",))]:
                    return ("param", name)
                literal = dict(cls.vars(("var",))).get(name)
                break
            parent, pushes = self.parent[id(cls)]
            if name in pushes:
                expr = pushes[name].strip()
                if not IDENT.match(expr):
                    return None
                cls, name = parent, expr
                continue
            literal = dict(cls.vars(("var",))).get(name)
            break
        try:
            return ("value", float(literal))
        except (TypeError, ValueError):
            return None

    def _rule(self, key):
        """(parameter or None, offset) when the wire at key is the parameter
        minus a constant offset (or a constant, -offset), else None."""
        block = self._block_at(key)
        if block is None:
            return None
        if block.kind == "const":
            value = dict(block.fields).get("Value", "0")
            try:
                return (None, -float(value))
            except ValueError:
                pass
            if not IDENT.match(value):
                return None
            found = self._resolve_var(self.owner[id(block)], value)
            if found is None:
                return None
            return (found[1], 0.0) if found[0] == "param" else (None, -found[1])
        if block.kind == "d2i":
            return self._rule(self.input_key(block, "input"))
        if block.kind == "sub":
            rule = self._rule(self.input_key(block, "pos"))
            for i in range(self.bus_size(block, "neg")):
                neg = self._rule(self.input_key(block, "neg", i))
                if rule is None or neg is None or neg[0] is not None:
                    return None
                rule = (rule[0], rule[1] - neg[1])
            return rule
        return None

    def _block_at(self, key):
        path = list(key[0])
        for b in self.n.init_blocks:
            if b.path == path:
                return b
        return None

    def parameter_ranges(self):
        """For each model parameter that sets multiplexer controls: the
        multiplexers, and the range of values that selects an input of every
        one of them (control = round(parameter - offset), an input for 0 to
        inputs - 1)."""
        ranges = {}
        for mux in self.muxes:
            ctl = tuple(mux.path[:-1] + [mux.name + "_control_CircularBuffer"])
            rule = self._rule(self.feeds[(ctl, None, None)])
            if rule is None:
                raise NetlistError("%s: the control of %s is no parameter minus a constant, "
                                   "so no range can be named for it" % (mux.where, self.path(mux)))
            param, offset = rule
            if param is None:
                continue
            lo, hi = offset, offset + self.bus_size(mux, "input") - 1
            muxes, (a, b) = ranges.get(param, ([], (lo, hi)))
            ranges[param] = (muxes + [mux], (max(a, lo), min(b, hi)))
        return ranges

    def parameter_table(self):
        """(name, default literal, least, most) of each model parameter in
        param order: the values least, least + 1, ..., most are those that
        select an input of every multiplexer the parameter controls. A
        parameter that controls none has no such values to name: refused, as
        the model's parameter table, its tests and its .ami text all take a
        parameter to be a choice among inputs."""
        ranges = self.parameter_ranges()
        rows = []
        for name, default in self.model.vars(("param",)):
            if name not in ranges:
                raise NetlistError("param %s controls no multiplexer, so the values it accepts "
                                   "cannot be named" % name)
            lo, hi = ranges[name][1]
            rows.append((name, default, lo, hi))
        return rows


# --------------------------------------------------------------------------
# The flat Run: the level schedule's work with the wire values in locals
# --------------------------------------------------------------------------
class FlatRun(ControlRules):
    """What the flat Run computes and where: the constant wires (evaluated
    once, by PrepareFlatRun), the multiplexer controls they give, and for
    every other wire a C++ expression. Stateless blocks of one kind with the
    same constants on the same value are computed once (their outputs are the
    same doubles); every block with state fires on every sample."""

    def __init__(self, netlist):
        ControlRules.__init__(self, netlist)
        self.constant = {}    # producer end key -> C++ expression (double or int)
        self._find_constants()
        self.signal = [b for b in netlist.run_blocks if self._carries_signal(b)]
        self._check_chain()
        self.live_index = {id(b): i for i, b in enumerate(self.signal)}

    # --- constants ---
    def _find_constants(self):
        """Wires whose value cannot change after Setup: constant sources and
        the stateless blocks fed by constants alone."""
        for b in self.n.run_blocks:
            out = (tuple(b.path), "output", None)
            p = self.path(b)
            if b.kind == "const":
                self.constant[out] = "%s.Value" % p
            elif b.kind in ("gain", "d2i") and self.input_key(b, "input") in self.constant:
                x = self.constant[self.input_key(b, "input")]
                if b.kind == "gain":
                    self.constant[out] = "(%s * %s.m_Gain)" % (x, p)
                else:
                    self.constant[out] = x
            elif b.kind == "sub":
                keys = [self.input_key(b, "pos")] + [self.input_key(b, "neg", i)
                                                     for i in range(self.bus_size(b, "neg"))]
                if all(k in self.constant for k in keys):
                    expr = self.constant[keys[0]]
                    for k in keys[1:]:
                        expr = "(%s - %s)" % (expr, self.constant[k])
                    self.constant[out] = expr
        for m in self.muxes:
            ctl = tuple(m.path[:-1] + [m.name + "_control_CircularBuffer"])
            producer = self.feeds[(ctl, None, None)]
            if producer not in self.constant:
                raise NetlistError("%s: schedule flat needs constant multiplexer controls; "
                                   "the control of %s is not" % (m.where, self.path(m)))

    # --- the blocks that reach the output ---
    def _carries_signal(self, block):
        """Blocks whose output changes from sample to sample: all but the
        constants and the blocks fed by constants alone."""
        if block.kind == "const":
            return False
        outs = KINDS[block.kind].outs
        port = outs[0][:-2] if outs[0].endswith("[]") else outs[0]
        index = 0 if outs[0].endswith("[]") else None
        return (tuple(block.path), port, index) not in self.constant

    def signal_inputs(self, block):
        """The input ends of a block that carry the signal."""
        out = []
        for port in KINDS[block.kind].ins:
            if port.endswith("[]"):
                name = port[:-2]
                keys = [(name, i) for i in range(self.bus_size(block, name))]
            else:
                keys = [(port, None)]
            for name, i in keys:
                if self.input_key(block, name, i) not in self.constant:
                    out.append((name, i))
        return out

    def _check_chain(self):
        """The pruned Run carries one value per sample through the blocks that
        reach the output, in place. That is one chain whenever no block but a
        multiplexer (which passes one input) joins two signals: a fork's
        branches can then meet again only at a multiplexer, which passes one
        of them."""
        for b in self.signal:
            if b.kind != "mux" and len(self.signal_inputs(b)) > 1:
                raise NetlistError("%s: schedule flat runs one chain of blocks; %s joins two "
                                   "signals" % (b.where, self.path(b)))

    def consumers(self, block):
        """(consumer block or None for a model port, multiplexer input index or
        None) for every connection out of the block."""
        out = []
        for c in self.n.connections:
            if c.src.end == "block" and c.src.block is block:
                if c.dst.end == "modelport":
                    out.append((None, None))
                elif c.dst.end == "block":
                    out.append((c.dst.block, c.dst.index if c.dst.block.kind == "mux" else None))
        return out

    def live_expression(self, block):
        """When the block's output reaches the model's output under the
        prepared controls: through a model port, a consumer that reaches it,
        or the input of a multiplexer that reaches it and selects that input."""
        terms = []
        for consumer, index in self.consumers(block):
            if consumer is None:
                return "true"
            if id(consumer) not in self.live_index:
                continue
            live = "m_FlatLive[%d]" % self.live_index[id(consumer)]
            if consumer.kind == "mux":
                live = "(%s && m_FlatControl[%d] == %d)" % (
                    live, self.control_index(consumer), index)
            terms.append(live)
        return " || ".join(terms) if terms else "false"

    def control_index(self, mux):
        return self.muxes.index(mux)

    def control_expression(self, mux):
        ctl = tuple(mux.path[:-1] + [mux.name + "_control_CircularBuffer"])
        return self.constant[self.feeds[(ctl, None, None)]]


# --------------------------------------------------------------------------
# C++ emission
# --------------------------------------------------------------------------
class Writer:
    def __init__(self):
        self.lines = []

    def __call__(self, text="", indent=0):
        self.lines.append(("    " * indent + text).rstrip())

    def text(self):
        return "\n".join(self.lines) + "\n"


def qualified(cls, parents):
    return "::".join([p.name for p in parents] + [cls.name])


def field_value(kind, field, value):
    ftype = KINDS[kind].fields.get(field)
    if ftype == "int" and not INT_LITERAL.match(value):
        # Saturating: a derived size too large for an int reaches the block's
        # own checks instead of an undefined conversion.
        return "%sTruncateToInt(%s)" % (QMB, value)
    return value


def number_text(x):
    """A range bound as the generated code writes it: a whole number without
    a point, any other as the shortest text that reads back the same."""
    return "%d" % x if x == int(x) else repr(x)


def uses_int_expressions(blocks):
    return any(KINDS[b.kind].fields.get(f) == "int" and not INT_LITERAL.match(v)
               for b in blocks for f, v in b.fields)


class Emitter:
    def __init__(self, netlist, source, netlist_name, header_name):
        self.n = netlist
        self.model = netlist.model
        self.source = source
        self.netlist_name = netlist_name
        self.header_name = header_name
        self.flat = FlatRun(netlist) if netlist.flat() else None
        # (name, default, least, most) of each AMI parameter, in param order.
        self.parameters = []
        if self.model.vars(("param",)):
            self.parameters = (self.flat or ControlRules(netlist)).parameter_table()

    # ---- header ----
    def header(self):
        w = Writer()
        guard = "GENERATED_%s_H" % self.model.name.upper()
        w("// Generated by tools/modelgen/modelgen.py from %s: do not edit." % self.netlist_name)
        w("// %d blocks, %d connections (%d control lines)." % (
            len(self.n.init_blocks), len(self.n.connections),
            sum(1 for c in self.n.connections if c.ctype() == "int")))
        w("#ifndef %s" % guard)
        w("#define %s" % guard)
        w()
        headers = sorted(set(["CircularBuffer.h", "DFModel.h", "ModelTables.h"] +
                             (["ParameterRange.h"] if self.n.flat() else []) +
                             (["ModelParameter.h"] if self.parameters else []) +
                             [KINDS[b.kind].header for b in self.n.init_blocks]))
        for h in headers:
            w('#include "%s"' % h)
        w()
        if self.n.flat():
            w("#include <string>")
            if any(b.kind == "bessel" for b in self.n.init_blocks):
                w("#include <vector>")
            w()
        m = self.model
        w("class %s : public %sDFModel {" % (m.name, QMB))
        w("public:")
        for k, v in m.members:
            if k == "port":
                w("%sCircularBuffer<double> %s;" % (QMB, v[1]), 1)
        for k, v in m.members:
            if k in ("var", "param"):
                w("double %s;" % v[0], 1)
        w()
        w("%s();" % m.name, 1)
        w("%s(const %s&) = delete;" % (m.name, m.name), 1)
        w("%s& operator=(const %s&) = delete;" % (m.name, m.name), 1)
        w("~%s() override;" % m.name, 1)
        w()
        w("bool Setup() override;", 1)
        w("bool Initialize() override;", 1)
        w("bool Run() override;", 1)
        w("bool Finalize() override;", 1)
        w()
        w("// Setup fails below this many samples per bit; AMI_Init refuses a", 1)
        w("// smaller count before Setup.", 1)
        w("static constexpr int kMinSamplesPerBit = %d;" % m.min_samples_per_bit, 1)
        w()
        if self.parameters:
            self._parameter_table(w, m)
        if self.n.flat():
            w("// After Setup: one line per parameter whose value selects no input of a", 1)
            w("// multiplexer it controls (\"EQ = 16 is outside its range 0 to 15.\"),", 1)
            w("// appended to message in parameter order; false when there is one. The", 1)
            w("// line names the value as given, when given holds its text.", 1)
            w("bool CheckParameterRanges(std::string& message,", 1)
            w("                          const %sGivenValues& given = %sGivenValues()) const;"
              % (QMB, QMB), 1)
            w("// True after a successful Initialize whose controls all select an input:", 1)
            w("// RunSamples may then stand in for Run over a whole block.", 1)
            w("bool CanRunSamples() const { return m_bFlatRun; }", 1)
            w("// count samples through the model in place, the same doubles as count", 1)
            w("// calls of Run, none of which can fail; only when CanRunSamples().", 1)
            w("void RunSamples(double* wave, long count);", 1)
            w()
            w("// The flat reference loops of the benchmarks read the designed filters.", 1)
            w("friend struct %sReference;" % m.name, 1)
            w("friend struct %sPathReference;" % m.name, 1)
            w()
        w("private:")
        for sub in m.subs():
            self._class_decl(w, sub.cls, 1)
            w()
        self._members(w, m, 1, model=True)
        w()
        self._connection_members(w, 1)
        w("// One row per connection of each element type: the member above that", 1)
        w("// owns its storage and its two ends (ModelTables.h). Initialize binds them,", 1)
        w("// DeleteBuffers releases their storage.", 1)
        for ctype in self._ctypes():
            w("static const %sConnection<%s, %s> %s[];" % (QMB, m.name, ctype, self._table(ctype)), 1)
        w()
        if self.n.flat():
            w("// True while Run may take the flat path: set by a successful", 1)
            w("// Initialize whose controls all select an input, cleared by Setup,", 1)
            w("// Initialize and Finalize.", 1)
            w("bool m_bFlatRun = false;", 1)
            w("int m_FlatControl[%d] = {};" % len(self.flat.muxes), 1)
            w("// Per block that carries the signal: whether its output reaches the", 1)
            w("// model's output under the controls (the flat path runs only those).", 1)
            w("bool m_FlatLive[%d] = {};" % len(self.flat.signal), 1)
            if any(b.kind == "bessel" for b in self.n.init_blocks):
                w("std::vector<double> m_FlatScratch;", 1)
            w()
        if m.derived():
            w("bool RunEquations();", 1)
        if self.n.flat():
            w("bool PrepareFlatRun();", 1)
            w("bool RunBlocks();", 1)
        w("// The blocks in the order Initialize and Finalize take them, at the", 1)
        w("// places that the connection rows name.", 1)
        w("%sBlockTable<%d> Blocks();" % (QMB, len(self.n.init_blocks)), 1)
        w("void DeleteBuffers();", 1)
        if self.n.fir_blocks():
            w("void DeleteArrayParameters();", 1)
        w("};")
        w()
        w("#endif")
        return w.text()

    def _parameter_table(self, w, m):
        w("// The AMI parameters in the order AMI_Init reads them, each as a double", 1)
        w("// under \"<class name>.<name>\" into the member of that name: its", 1)
        w("// default, and the values it accepts, from least to most in whole steps", 1)
        w("// (those that select an input of every multiplexer it controls).", 1)
        w("static constexpr QuorvelixAmi::ModelParameter<%s> kParameters[] = {" % m.name, 1)
        for name, default, lo, hi in self.parameters:
            w('{"%s", &%s::%s, %s, %s, %s},' % (name, m.name, name, default, number_text(lo),
                                              number_text(hi)), 2)
        w("};", 1)
        w()

    def _class_decl(self, w, cls, ind):
        w("class %s {" % cls.name, ind)
        w("public:", ind)
        for sub in cls.subs():
            self._class_decl(w, sub.cls, ind + 1)
            w()
        w("%s();" % cls.name, ind + 1)
        if cls.derived():
            w("bool RunEquations();", ind + 1)
        w("bool Setup();", ind + 1)
        w()
        self._members(w, cls, ind + 1, model=False)
        if cls.derived():
            w()
            w("private:", ind)
            for name, _ in cls.derived():
                w("double %s = 0.0;" % name, ind + 1)
        w("};", ind)

    def _members(self, w, cls, ind, model):
        for k, v in cls.members:
            if k == "block":
                w("%s %s;" % (KINDS[v.kind].ctype, v.name), ind)
            elif k == "control":
                w("%sCircularBuffer<int> %s;" % (QMB, v), ind)
            elif k == "sub":
                w("%s %s;" % (v.cls.name, v.name), ind)
            elif k in ("var",) and not model:
                w("double %s;" % v[0], ind)
        if model and cls.derived():
            for name, _ in cls.derived():
                w("double %s = 0.0;" % name, ind)

    def _connection_members(self, w, ind):
        for i, c in enumerate(self.n.connections):
            w("%s* %s = nullptr;" % (c.ctype(), c.member(self.model)), ind)
            if c.src.end == "modelport":
                w("%sCircularBuffer<double> %s_CirBuf;" % (QMB, c.src.path[0]), ind)
            if c.dst.end == "modelport":
                w("%sCircularBuffer<double> %s_CirBuf;" % (QMB, c.dst.path[0]), ind)

    # ---- source ----
    def source_file(self):
        w = Writer()
        w("// Generated by tools/modelgen/modelgen.py from %s: do not edit." % self.netlist_name)
        w('#include "%s"' % self.header_name)
        if self.n.flat():
            w('#include "BlockSteps.h"')
            w('#include "ParameterRange.h"')
        if uses_int_expressions(self.n.init_blocks) or self.n.flat():
            w('#include "TypeConverter.h"')
        w()
        w("#include <algorithm>")
        if self.n.flat():
            w("#include <array>")
        w("#include <complex>")
        w("#include <cstddef>")
        w()
        self._class_defs(w, self.model, [])
        return w.text()

    def _class_defs(self, w, cls, parents):
        for sub in cls.subs():
            self._class_defs(w, sub.cls, parents + [cls])
        q = qualified(cls, parents)
        if cls.is_model:
            self._model_defs(w, cls)
            return
        w("// ---- %s ----" % ".".join(cls.path))
        w()
        inits = ["%s(%s)" % (name, value) for name, value in cls.vars(("var",))]
        w("%s::%s()" % (q, cls.name))
        if inits:
            w(": " + ", ".join(inits), 1)
        w("{")
        w("}")
        w()
        if cls.derived():
            self._run_equations(w, cls, q)
        w("bool %s::Setup()" % q)
        w("{")
        w("bool ok = true;", 1)
        if cls.derived():
            w("RunEquations();", 1)
        self._setup_members(w, cls)
        w("return ok;", 1)
        w("}")
        w()

    def _run_equations(self, w, cls, q):
        w("bool %s::RunEquations()" % q)
        w("{")
        for name, expr in cls.derived():
            w("%s = %s;" % (name, expr), 1)
        w("return true;", 1)
        w("}")
        w()

    def _setup_members(self, w, cls):
        for k, v in cls.members:
            if k == "block":
                self._setup_block(w, cls, v)
            elif k == "sub":
                for var, expr in v.pushes:
                    w("%s.%s = %s;" % (v.name, var, expr), 1)
                w("ok &= %s.Setup();" % v.name, 1)

    def _setup_block(self, w, cls, blk):
        kind = KINDS[blk.kind]
        fields = dict(blk.fields)
        if blk.kind == "sdiir" and "table" in fields:
            self._sdiir_table(w, blk, fields["table"])
        if blk.kind == "fir" and "taps" in fields:
            taps = fields["taps"].split(",")
            arr = "%s_m_Taps" % blk.name
            w("static const double %s[%d] = {%s};" % (arr, len(taps), ", ".join(taps)), 1)
            w("%s.m_Taps = new double[%d];" % (blk.name, len(taps)), 1)
            w("std::copy(%s, %s + %d, %s.m_Taps);" % (arr, arr, len(taps), blk.name), 1)
        for f, v in kind.fixed:
            w("%s.%s = %s;" % (blk.name, f, v), 1)
        for f, v in blk.fields:
            if f in ("table", "taps"):
                continue
            w("%s.%s = %s;" % (blk.name, f, field_value(blk.kind, f, v)), 1)
        for bus in sorted(kind.setup_buses):
            count = self.n.buses[(tuple(blk.path), bus)]
            w("%s.%s.Initialize(%d);" % (blk.name, bus, count), 1)
        w("ok &= %s.Setup();" % blk.name, 1)

    def _sdiir_table(self, w, blk, name):
        t = self.source.tables.get(name)
        if t is None:
            raise NetlistError("%s: no table %s" % (blk.where, name))
        b = blk.name
        w("// %s: poles and zeros of table %s" % (b, name), 1)
        targets = (("real_poles", "m_RealPoles"), ("complex_poles", "m_ComplexConjugatePoles"),
                   ("real_zeros", "m_RealZeros"), ("complex_zeros", "m_ComplexConjugateZeros"))
        for key, member in targets:
            values = t.lists[key]
            arr = "%s_%s" % (b, member)
            if not values:
                # Standard C++ has no zero-length arrays: only the shape.
                w("static const size_t %s_Dimensions[2] = {1, 0};  // none" % arr, 1)
                continue
            if key.startswith("complex"):
                w("static const std::complex<double> %s[%d] = {" % (arr, len(values)), 1)
                for re_, im in values:
                    w("{%s, %s}," % (re_, im), 2)
            else:
                w("static const double %s[%d] = {" % (arr, len(values)), 1)
                for v in values:
                    w("%s," % v, 2)
            w("};", 1)
            w("static const size_t %s_Dimensions[2] = {1, %d};" % (arr, len(values)), 1)
        w("%s.m_dGain = %s;" % (b, t.gain), 1)
        for key, member in targets:
            arr = "%s_%s" % (b, member)
            w("%s.%s.ResizeMultidimensional(2, %s_Dimensions);" % (b, member, arr), 1)
            if t.lists[key]:
                w("%s.%s.CopyFrom(%s, %d);" % (b, member, arr, len(t.lists[key])), 1)

    # ---- model class ----
    def _model_defs(self, w, m):
        q = m.name
        w("// ---- %s ----" % q)
        w()
        inits = ["%s(%s)" % (name, value) for name, value in m.vars(("var", "param"))]
        w("%s::%s()" % (q, q))
        if inits:
            w(": " + ", ".join(inits), 1)
        w("{")
        w("}")
        w()
        w("%s::~%s()" % (q, q))
        w("{")
        w("DeleteBuffers();", 1)
        if self.n.fir_blocks():
            w("DeleteArrayParameters();", 1)
        w("}")
        w()
        if m.derived():
            self._run_equations(w, m, q)
        self._model_setup(w, m)
        self._model_initialize(w, m)
        self._model_run(w, m)
        self._model_finalize(w, m)
        self._model_delete_buffers(w, m)
        if self.n.fir_blocks():
            self._model_delete_arrays(w, m)

    def _model_setup(self, w, m):
        """Setup, unlike Initialize and Finalize, walks no table: it is
        written statement by statement, in declaration order. Initialize and
        Finalize do the same to every block, so a table of the blocks and one
        loop do it; Setup gives each block fields of its own class (of their
        own types, from the netlist's values and expressions) and each
        subnetwork the values pushed into it before its Setup runs. Rows of
        one type could hold those only as a function per block, which is
        these statements again."""
        w("bool %s::Setup()" % m.name)
        w("{")
        if self.n.flat():
            w("m_bFlatRun = false;", 1)
        if self.n.fir_blocks():
            w("DeleteArrayParameters();", 1)
        w("bool ok = true;", 1)
        if m.derived():
            w("RunEquations();", 1)
        self._setup_members(w, m)
        for k, v in m.members:
            if k == "port":
                w("%s.SetRate(1);" % v[1], 1)
        w("return ok;", 1)
        w("}")
        w()

    def _ctypes(self):
        """The element types of the connections, in the order Initialize binds
        them."""
        return [t for t in ("double", "int") if any(c.ctype() == t for c in self.n.connections)]

    @staticmethod
    def _table(ctype):
        return "k%sConnections" % ctype.capitalize()

    def _buffers(self, ctype):
        """The connection ends of one element type that are no block's ports
        (the inner side of a model port, a multiplexer's control buffer), in
        connection order."""
        return [e for c in self.n.connections if c.ctype() == ctype
                for e in (c.src, c.dst) if e.end != "block"]

    @staticmethod
    def _place(end):
        """The enumerator that names a block or buffer's place in its table."""
        return "_".join(end.block.path) if end.end == "block" else end.expr().replace(".", "_")

    def _table_end(self, end, ctype):
        if end.end != "block":
            return "%sBuffer::%s" % (ctype.capitalize(), self._place(end))
        port = "Block::%s, &%s::%s" % (self._place(end), KINDS[end.block.kind].alias, end.port)
        return "{%s}" % (port if end.index is None else "%s, %d" % (port, end.index))

    def _connection_tables(self, w, m):
        """The connections as constant rows, which name the blocks and buffers
        by their places in Initialize's tables."""
        w("namespace {")
        w()
        w("using Model = %s;" % m.name)
        w()
        w("// The kinds of block whose ports the connection tables name.")
        for kind in sorted(set(b.kind for b in self.n.init_blocks), key=lambda k: KINDS[k].alias):
            w("using %s = %s;" % (KINDS[kind].alias, KINDS[kind].ctype))
        w()
        w("// The blocks' places in the block table (Blocks()): the order in which")
        w("// they are initialised and finalised.")
        w("enum class Block {")
        for b in self.n.init_blocks:
            w("%s," % "_".join(b.path), 1)
        w("};")
        for ctype in self._ctypes():
            if self._buffers(ctype):
                w()
                w("// The places in Initialize's table of the %s buffers that are no block's" % ctype)
                w("// ports.")
                w("enum class %sBuffer {" % ctype.capitalize())
                for e in self._buffers(ctype):
                    w("%s," % self._place(e), 1)
                w("};")
        w()
        w("} // namespace")
        w()
        w("// Each connection: the member that owns its storage, then the producer's end")
        w("// and the consumer's end, which share it.")
        for ctype in self._ctypes():
            w("const %sConnection<Model, %s> %s::%s[] = {" % (QMB, ctype, m.name, self._table(ctype)))
            for c in self.n.connections:
                if c.ctype() == ctype:
                    w("{&Model::%s, %s, %s}," % (c.member(m), self._table_end(c.src, ctype),
                                                 self._table_end(c.dst, ctype)), 1)
            w("};")
            w()

    def _model_blocks(self, w, m):
        """The one table of the blocks, which Initialize and Finalize walk."""
        w("%sBlockTable<%d> %s::Blocks()" % (QMB, len(self.n.init_blocks), m.name))
        w("{")
        w("return {{", 1)
        for b in self.n.init_blocks:
            w("&%s," % ".".join(b.path), 2)
        w("}};", 1)
        w("}")
        w()

    def _model_initialize(self, w, m):
        self._connection_tables(w, m)
        self._model_blocks(w, m)
        w("bool %s::Initialize()" % m.name)
        w("{")
        if self.n.flat():
            w("m_bFlatRun = false;", 1)
        w("DeleteBuffers();", 1)
        w("// The blocks and buffers at the places that the connection rows name.", 1)
        w("const %sBlockTable<%d> blocks = Blocks();" % (QMB, len(self.n.init_blocks)), 1)
        for ctype in self._ctypes():
            if self._buffers(ctype):
                w("%sCircularBuffer<%s>* const %sBuffers[] = {" % (QMB, ctype, ctype), 1)
                for e in self._buffers(ctype):
                    w("&%s," % e.expr(), 2)
                w("};", 1)
        w("// Zeroed: a multiplexer that fails before it ever succeeded leaves its", 1)
        w("// output connection unwritten, and its consumers read it all the same.", 1)
        for ctype in self._ctypes():
            w("%sBindConnections(*this, %s, blocks.data(), %s);" % (
                QMB, self._table(ctype), ("%sBuffers" % ctype) if self._buffers(ctype) else "nullptr"), 1)
        w("// Every block in the table's order, also after one has failed.", 1)
        w("const bool ok = %sInitializeAll(blocks);" % QMB, 1)
        if self.n.flat():
            w("m_bFlatRun = ok && PrepareFlatRun();", 1)
        w("return ok;", 1)
        w("}")
        w()

    def _model_run(self, w, m):
        if self.n.flat():
            self._flat_prepare(w, m)
            self._flat_run(w, m)
        w("bool %s::%s()" % (m.name, "RunBlocks" if self.n.flat() else "Run"))
        w("{")
        inport = [v[1] for k, v in m.members if k == "port" and v[0] == "in"]
        outport = [v[1] for k, v in m.members if k == "port" and v[0] == "out"]
        w("bool ok = true;", 1)
        for p in inport:
            w("%s.Copy(0, &%s_CirBuf, 0, 1);" % (p, p), 1)
        group = None
        levels = getattr(self.n, "run_levels", None)
        for firing in self._firings(levels):
            b = firing[0]
            # A comment where the group changes: the depth in the block graph
            # for a level schedule, the subnetwork for a written one.
            owner = ("depth %d" % levels[id(b)]) if levels else (".".join(b.path[:-1]) or m.name)
            if owner != group:
                group = owner
                w("// %s" % owner, 1)
            path = ".".join(b.path)
            if len(firing) > 1:
                w("ok &= %s%s::RunGroup<%d>({%s});" % (
                    QMB, KINDS[b.kind].ctype[len(QMB):], len(firing),
                    ", ".join("&" + ".".join(f.path) for f in firing)), 1)
                continue
            if b.kind == "mux":
                ctl = ".".join(b.path[:-1] + [b.name + "_control_CircularBuffer"])
                w("%s.control = %s[0];" % (path, ctl), 1)
                if levels:
                    w("ok &= %s.Select();" % path, 1)
                    continue
            w("ok &= %s.Run();" % path, 1)
        if levels and self.n.mux_written:
            # Only a failed Select leaves a message to post, so a sample on
            # which every block succeeded skips the second range checks.
            w("// The multiplexers' messages, in their written order.", 1)
            w("if (!ok) {", 1)
            for b in self.n.mux_written:
                w("%s.ReportControlRange();" % ".".join(b.path), 2)
            w("}", 1)
        for p in outport:
            w("%s_CirBuf.Copy(0, &%s, 0, 1);" % (p, p), 1)
        w("return ok;", 1)
        w("}")
        w()

    def _flat_prepare(self, w, m):
        """PrepareFlatRun: the controls from the constant wires, whether the
        flat path may stand in for the blocks' own Run on every sample, and
        which blocks it runs."""
        f = self.flat
        w("// The multiplexer controls, which cannot change before the next Setup, and")
        w("// whether the flat path computes exactly what the blocks' Run would: every")
        w("// control selects an input, every filter is ready, the FIR filters are")
        w("// plain and the constants have no delay. Then the blocks whose output")
        w("// reaches the model's output under these controls, consumers first.")
        w("bool %s::PrepareFlatRun()" % m.name)
        w("{")
        for k, mux in enumerate(f.muxes):
            w("%sTypeConverterRound::Assign(%s, m_FlatControl[%d]);" % (QMB, f.control_expression(mux), k), 1)
        w("bool ok = true;", 1)
        for k, mux in enumerate(f.muxes):
            w("ok = ok && m_FlatControl[%d] >= 0 && m_FlatControl[%d] < %d;"
              % (k, k, f.bus_size(mux, "input")), 1)
        for b in self.n.init_blocks:
            p = f.path(b)
            if b.kind in ("sdiir", "fir", "jitter"):
                w("ok = ok && %s.IsReady();" % p, 1)
            if b.kind == "fir":
                w("ok = ok && %s.IsPlain();" % p, 1)
            if b.kind == "bessel":
                w("ok = ok && %sBesselLPF::InStep<1>({&%s});" % (QMB, p), 1)
            if b.kind == "const":
                w("ok = ok && %s.m_iInitialDelay == 0;" % p, 1)
        for b in reversed(f.signal):
            w("m_FlatLive[%d] = %s; // %s" % (f.live_index[id(b)], f.live_expression(b), f.path(b)), 1)
        bessels = [b for b in self.n.init_blocks if b.kind == "bessel"]
        if bessels:
            w("// The Bessel low-passes' history and one chunk of inputs, for StepBlock.", 1)
            w("std::size_t scratch = 0;", 1)
            w("if (ok) {", 1)
            for b in bessels:
                w("scratch = std::max(scratch, %sBlockStepScratch(%s));" % (QMB, f.path(b)), 2)
            w("}", 1)
            w("m_FlatScratch.assign(scratch, 0.0);", 1)
        w("return ok;", 1)
        w("}")
        w()

    def _parameter_ranges(self, w, m):
        f = self.flat
        ranges = f.parameter_ranges()
        w("bool %s::CheckParameterRanges(std::string& message, const %sGivenValues& given) const"
          % (m.name, QMB))
        w("{")
        w("bool ok = true;", 1)
        w("int control = 0;", 1)
        for name, _ in m.vars(("param",)):
            if name not in ranges:
                continue
            muxes, (lo, hi) = ranges[name]
            w("bool %sInRange = true;" % name, 1)
            for mux in muxes:
                w("%sTypeConverterRound::Assign(%s, control);" % (QMB, f.control_expression(mux)), 1)
                w("%sInRange = %sInRange && control >= 0 && control < %d;"
                  % (name, name, f.bus_size(mux, "input")), 1)
            w("if (!%sInRange) {" % name, 1)
            w('%sAppendRangeText(message, "%s", %s, "%s to %s", given);'
              % (QMB, name, name, number_text(lo), number_text(hi)), 2)
            w("ok = false;", 2)
            w("}", 1)
        w("return ok;", 1)
        w("}")
        w()

    def _flat_run(self, w, m):
        f = self.flat
        inport = [v[1] for k, v in m.members if k == "port" and v[0] == "in"]
        outport = [v[1] for k, v in m.members if k == "port" and v[0] == "out"]
        self._parameter_ranges(w, m)
        w("// Each block that reaches the output takes the whole block of samples")
        w("// in place, in the level order: they form one chain, so each finds its")
        w("// input where the one before it left its output. Blocks whose Run can fail")
        w("// and keep their output leave the last sample in their connection storage,")
        w("// and the constants count the samples, as the blocks' own Run would.")
        w("void %s::RunSamples(double* wave, long count)" % m.name)
        w("{")
        w("if (count <= 0) {", 1)
        w("return;", 2)
        w("}", 1)
        w("const std::size_t n = static_cast<std::size_t>(count);", 1)
        for p in inport:
            w("%s[0] = wave[n - 1];" % p, 1)
        for b in self.n.run_blocks:
            if b.kind == "const":
                w("%s.iSampleCount += n;" % f.path(b), 1)

        def keep(b, port, index):
            key = (tuple(b.path), port, index)
            w("*%s = wave[n - 1];" % f.connection[key].member(m), 2)

        group = None
        for b in self.n.run_blocks:
            if id(b) not in f.live_index or b.kind == "fork":
                continue
            depth = "depth %d" % self.n.run_levels[id(b)]
            if depth != group:
                group = depth
                w("// " + depth, 1)
            p = f.path(b)
            w("if (m_FlatLive[%d]) {" % f.live_index[id(b)], 1)
            if b.kind == "sdiir":
                w("%sStepBlock(%s, wave, n);" % (QMB, p), 2)
                keep(b, "m_dOutput", 0)
            elif b.kind == "bessel":
                w("%sStepBlock(%s, wave, n, m_FlatScratch.data());" % (QMB, p), 2)
                keep(b, "Output", None)
            elif b.kind == "gain":
                w("const double gain = %s.m_Gain;" % p, 2)
                w("for (std::size_t i = 0; i < n; ++i) {", 2)
                w("wave[i] = wave[i] * gain;", 3)
                w("}", 2)
            elif b.kind == "tanh":
                w("for (std::size_t i = 0; i < n; ++i) {", 2)
                w("wave[i] = %sTrigTanhValue(wave[i]);" % QMB, 3)
                w("}", 2)
            elif b.kind == "sub":
                def operand(port, index=None):
                    key = f.input_key(b, port, index)
                    return f.constant[key] if key in f.constant else "wave[i]"
                expr = operand("pos")
                for i in range(f.bus_size(b, "neg")):
                    expr = "(%s - %s)" % (expr, operand("neg", i))
                w("for (std::size_t i = 0; i < n; ++i) {", 2)
                w("wave[i] = %s;" % expr, 3)
                w("}", 2)
            elif b.kind == "mux":
                keep(b, "output", None)
            elif b.kind in ("fir", "jitter"):
                w("for (std::size_t i = 0; i < n; ++i) {", 2)
                w("wave[i] = %s.Step(wave[i]);" % p, 3)
                w("}", 2)
                keep(b, "m_output" if b.kind == "fir" else "Output", None)
            else:
                raise NetlistError("%s: schedule flat cannot run a %s block" % (b.where, b.kind))
            w("}", 1)
        for p in outport:
            w("%s[0] = wave[n - 1];" % p, 1)
        w("}")
        w()
        w("// One sample through RunSamples; through the blocks' own Run (RunBlocks)")
        w("// whenever PrepareFlatRun did not allow the flat path.")
        w("bool %s::Run()" % m.name)
        w("{")
        w("if (!m_bFlatRun) {", 1)
        w("return RunBlocks();", 2)
        w("}", 1)
        w("double sample = %s[0];" % inport[0], 1)
        w("RunSamples(&sample, 1);", 1)
        w("return true;", 1)
        w("}")
        w()

    # Kinds whose neighbours of one depth fire together through RunGroup, and
    # the most that fire together.
    GROUPED = {"bessel": 8, "sdiir": 4}

    def _firings(self, levels):
        """The run order as a list of firings: single blocks, and for a level
        schedule the blocks of a grouped kind at one depth (independent of
        one another by construction) in groups, fired where the first of
        them stands."""
        if not levels:
            return [[b] for b in self.n.run_blocks]
        together = {}
        for b in self.n.run_blocks:
            if b.kind in self.GROUPED:
                together.setdefault((levels[id(b)], b.kind), []).append(b)
        out = []
        for b in self.n.run_blocks:
            if b.kind not in self.GROUPED:
                out.append([b])
                continue
            members = together.get((levels[id(b)], b.kind), [])
            if members and members[0] is b:
                size = self.GROUPED[b.kind]
                out.extend(members[i:i + size] for i in range(0, len(members), size))
        return out

    def _model_finalize(self, w, m):
        w("bool %s::Finalize()" % m.name)
        w("{")
        if self.n.flat():
            w("m_bFlatRun = false;", 1)
        w("// Every block in the table's order, also after one has failed.", 1)
        w("const bool ok = %sFinalizeAll(Blocks());" % QMB, 1)
        w("DeleteBuffers();", 1)
        if self.n.fir_blocks():
            w("DeleteArrayParameters();", 1)
        w("return ok;", 1)
        w("}")
        w()

    def _model_delete_buffers(self, w, m):
        w("void %s::DeleteBuffers()" % m.name)
        w("{")
        for ctype in self._ctypes():
            w("%sReleaseConnections(*this, %s);" % (QMB, self._table(ctype)), 1)
        w("}")
        w()

    def _model_delete_arrays(self, w, m):
        w("void %s::DeleteArrayParameters()" % m.name)
        w("{")
        for b in sorted(self.n.fir_blocks(), key=lambda b: self._decl_rank(b)):
            taps = ".".join(b.path) + ".m_Taps"
            w("delete[] %s;" % taps, 1)
            w("%s = nullptr;" % taps, 1)
        w("}")
        w()

    def _decl_rank(self, blk):
        """Position of a block in declaration order (depth first)."""
        out = []

        def walk(cls):
            for k, v in cls.members:
                if k == "block":
                    out.append(id(v))
                elif k == "sub":
                    walk(v.cls)
        walk(self.model)
        return out.index(id(blk))


    # ---- entry points ----
    def entry_points(self):
        """The waveform-variant glue: the parameter table and the exported functions."""
        m = self.model
        ports = dict((d, n) for d, n in (v for k, v in m.members if k == "port"))
        w = Writer()
        w("// Generated by tools/modelgen/modelgen.py from %s: do not edit." % self.netlist_name)
        w("// The IBIS-AMI entry points of %s (waveform variant)." % m.name)
        w('#include "AmiEntryLayer.h"')
        w('#include "%s"' % self.header_name)
        w()
        w("#include <iterator>")
        w()
        w("namespace {")
        w()
        w("using Model = %s;" % m.name)
        w()
        w("// The parameters are read in the order of the class's table.")
        w("const QuorvelixAmi::ModelInfo<Model> kModel = {")
        w('"%s", &Model::%s, &Model::%s, Model::kParameters,' % (m.name, ports["in"], ports["out"]), 1)
        w("std::size(Model::kParameters), Model::kMinSamplesPerBit};", 1)
        w()
        w("} // namespace")
        w()
        w("QV_AMI_WAVEFORM_ENTRY_POINTS(Model, kModel)")
        return w.text()


# --------------------------------------------------------------------------
def generate(netlist_path):
    source = Source(netlist_path)
    model = Builder(source).build()
    netlist = Netlist(model, source)
    header_name = model.name + ".h"
    em = Emitter(netlist, source, os.path.basename(netlist_path), header_name)
    files = {header_name: em.header(), model.name + ".cpp": em.source_file()}
    if model.vars(("param",)):
        files[model.name + "_AMI.cpp"] = em.entry_points()
    return files


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("netlist")
    ap.add_argument("--out-dir", required=True)
    ap.add_argument("--check", action="store_true",
                    help="compare with the files in --out-dir instead of writing")
    args = ap.parse_args(argv)
    try:
        files = generate(args.netlist)
    except NetlistError as e:
        print("modelgen: %s" % e, file=sys.stderr)
        return 2
    stale = False
    for name, text in sorted(files.items()):
        path = os.path.join(args.out_dir, name)
        if args.check:
            try:
                with open(path, encoding="utf-8") as f:
                    old = f.read()
            except OSError:
                old = ""
            if old != text:
                stale = True
                sys.stdout.writelines(difflib.unified_diff(
                    old.splitlines(True), text.splitlines(True), path, "generated"))
        else:
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
    if stale:
        print("modelgen: generated files are stale; rerun without --check", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

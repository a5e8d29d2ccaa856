"""Reads the feature and enumeration tables of this folder into plain records.

The tables are the one place where the camera's and the transport layer's features, their
enumerations and the SDK's own constant groups are written down; generate.py and the tests
read them through this module. Every reader checks what it reads (names, duplicates, the
counts a table states) and raises TableError naming the file and line of the first fault, so
a bad edit stops the build with a message that says where to look.

Only the standard library is used, so the build can run this with any Python 3.8 or later.
"""

import os
import re
from typing import Dict, Iterator, List, NamedTuple, Optional, Tuple

__all__ = [
    "KINDS",
    "SCOPES",
    "TRANSPORT_CLASSES",
    "TableError",
    "Feature",
    "Entry",
    "Enumeration",
    "ConstantGroup",
    "Tables",
    "read_camera_features",
    "read_transport_features",
    "read_enumerations",
    "read_constant_groups",
    "load",
]

HERE = os.path.dirname(os.path.abspath(__file__))

CAMERA_FEATURES = "camera_features.txt"
TRANSPORT_FEATURES = "transport_layer_features.txt"
ENUMERATIONS = "enumerations.txt"
SDK_CONSTANTS = "sdk_constants.txt"
INFERENCE_BOX_TYPES = "inference_box_types.txt"

# Node kinds a feature can have, each read through the node interface of the same name.
KINDS = ("integer", "float", "boolean", "command", "string", "register", "enumeration")
# The classes of transport_layer_features.txt, one per transport-layer node map; the SDK
# generates one C++ class of each name.
TRANSPORT_CLASSES = (
    "TransportLayerSystem",
    "TransportLayerInterface",
    "TransportLayerDevice",
    "TransportLayerStream",
)
# Where an enumeration belongs; it decides the type name's suffix and the sentinel's form.
SCOPES = ("camera", "transport")
_TYPE_SUFFIX = {"camera": "Enums", "transport": "Enum"}
_SENTINEL_PREFIX = {"camera": "NUM_", "transport": "NUM"}

_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")
_INT32_MIN, _INT32_MAX = -(2**31), 2**31 - 1


class TableError(ValueError):
    """A table does not parse or contradicts itself; names the file and line at fault."""

    def __init__(self, path: str, line: Optional[int], message: str) -> None:
        self.path = path
        self.line = line
        where = path if line is None else "%s:%d" % (path, line)
        super().__init__("%s: %s" % (where, message))


class Feature(NamedTuple):
    """A feature member: its name, node kind and, for enumeration features, its enum type."""

    name: str
    kind: str
    enum_type: Optional[str]


class Entry(NamedTuple):
    """A named integer constant."""

    name: str
    value: int


class Enumeration(NamedTuple):
    """An enumeration of a feature's values, numbered from 0, with its counting sentinel."""

    type_name: str
    feature: str
    scope: str  # "camera" or "transport"
    entries: Tuple[Entry, ...]
    sentinel: Entry
    # Each entry's name as the table writes it (the node map's symbolic name of the value);
    # None where the table gives the constant's full name instead.
    symbolics: Tuple[Optional[str], ...]


class ConstantGroup(NamedTuple):
    """One enum of the SDK with explicit values and a one-line description."""

    type_name: str
    description: str
    constants: Tuple[Entry, ...]


class Tables(NamedTuple):
    """Everything the tables hold, checked against each other."""

    camera_features: Tuple[Feature, ...]
    # Class name -> its features, classes in table order.
    transport_features: Dict[str, Tuple[Feature, ...]]
    # In the order their constants are registered: transport layer first, then camera.
    enumerations: Tuple[Enumeration, ...]
    # Enumeration type names in the order the typed classes are declared to the binding.
    class_order: Tuple[str, ...]
    sdk_groups: Tuple[ConstantGroup, ...]
    inference_box_types: ConstantGroup

    def enumeration(self, type_name: str) -> Enumeration:
        """The enumeration named type_name (KeyError if there is none)."""
        for enum in self.enumerations:
            if enum.type_name == type_name:
                return enum
        raise KeyError(type_name)


class _Line(NamedTuple):
    number: int
    indented: bool
    fields: List[str]
    text: str  # the line without its comment, stripped


def _lines(path: str) -> Iterator[_Line]:
    """The meaningful lines of a table: comments (from '#' on) and blank lines dropped."""
    try:
        with open(path, encoding="utf-8") as stream:
            raw_lines = stream.read().splitlines()
    except OSError as error:
        raise TableError(path, None, "cannot read the table: %s" % error.strerror) from None
    except UnicodeDecodeError as error:
        raise TableError(path, None, "not UTF-8 text: %s" % error) from None
    for number, raw in enumerate(raw_lines, 1):
        text = raw.split("#", 1)[0].rstrip()
        if not text.strip():
            continue
        yield _Line(number, text[0] in " \t", text.split(), text.strip())


def _identifier(path: str, line: _Line, name: str, what: str) -> str:
    if not _IDENTIFIER.match(name):
        raise TableError(path, line.number, "%s %r is not a valid C++ identifier" % (what, name))
    return name


def _count(path: str, line: _Line, text: str) -> int:
    if not text.isdigit():
        raise TableError(path, line.number, "count %r is not a non-negative whole number" % text)
    return int(text)


def _kind(path: str, line: _Line, kind: str) -> str:
    if kind not in KINDS:
        raise TableError(
            path, line.number, "unknown kind %r; use one of: %s" % (kind, ", ".join(KINDS))
        )
    return kind


def _transport_class(path: str, line: _Line, owner: str) -> str:
    if owner not in TRANSPORT_CLASSES:
        raise TableError(
            path,
            line.number,
            "unknown class %r; use one of: %s" % (owner, ", ".join(TRANSPORT_CLASSES)),
        )
    return owner


def _check_counts(path: str, stated: Dict[str, Tuple[int, int]], actual: Dict[str, int]) -> None:
    """Compares the "count" lines (key -> (line, number)) with what the table lists."""
    for key, number in actual.items():
        if key not in stated:
            raise TableError(
                path,
                None,
                "the table lists %d for %s but has no 'count %s %d' line"
                % (number, key, key, number),
            )
    for key, (line, number) in stated.items():
        if actual.get(key, 0) != number:
            raise TableError(
                path,
                line,
                "count line says %d for %s, but the table lists %d"
                % (number, key, actual.get(key, 0)),
            )


def read_camera_features(path: str) -> Tuple[Feature, ...]:
    """Reads lines '<Feature> <kind>' and 'count <kind> <n>'."""
    features: List[Feature] = []
    seen: Dict[str, int] = {}
    stated: Dict[str, Tuple[int, int]] = {}
    for line in _lines(path):
        fields = line.fields
        if line.indented:
            raise TableError(
                path, line.number, "unexpected indented line; features start in column 1"
            )
        if fields[0] == "count":
            if len(fields) != 3:
                raise TableError(path, line.number, "expected 'count <kind> <number>'")
            kind = _kind(path, line, fields[1])
            if kind in stated:
                raise TableError(path, line.number, "second count line for kind %r" % kind)
            stated[kind] = (line.number, _count(path, line, fields[2]))
            continue
        if len(fields) != 2:
            raise TableError(path, line.number, "expected '<Feature> <kind>', got %r" % line.text)
        name = _identifier(path, line, fields[0], "feature name")
        kind = _kind(path, line, fields[1])
        if name in seen:
            raise TableError(
                path, line.number, "feature %r already listed on line %d" % (name, seen[name])
            )
        seen[name] = line.number
        features.append(Feature(name, kind, name + "Enums" if kind == "enumeration" else None))
    actual: Dict[str, int] = {}
    for feature in features:
        actual[feature.kind] = actual.get(feature.kind, 0) + 1
    _check_counts(path, stated, actual)
    return tuple(features)


def read_transport_features(path: str) -> Dict[str, Tuple[Feature, ...]]:
    """Reads lines '<Class> <Feature> <kind>' and 'count <Class> <n>'."""
    classes: Dict[str, List[Feature]] = {}
    seen: Dict[Tuple[str, str], int] = {}
    stated: Dict[str, Tuple[int, int]] = {}
    for line in _lines(path):
        fields = line.fields
        if line.indented:
            raise TableError(
                path, line.number, "unexpected indented line; features start in column 1"
            )
        if fields[0] == "count":
            if len(fields) != 3:
                raise TableError(path, line.number, "expected 'count <Class> <number>'")
            owner = _transport_class(path, line, fields[1])
            if owner in stated:
                raise TableError(path, line.number, "second count line for class %r" % owner)
            stated[owner] = (line.number, _count(path, line, fields[2]))
            continue
        if len(fields) != 3:
            raise TableError(
                path, line.number, "expected '<Class> <Feature> <kind>', got %r" % line.text
            )
        owner = _transport_class(path, line, fields[0])
        name = _identifier(path, line, fields[1], "feature name")
        kind = _kind(path, line, fields[2])
        if (owner, name) in seen:
            raise TableError(
                path,
                line.number,
                "feature %s.%s already listed on line %d" % (owner, name, seen[owner, name]),
            )
        seen[owner, name] = line.number
        enum_type = name + "Enum" if kind == "enumeration" else None
        classes.setdefault(owner, []).append(Feature(name, kind, enum_type))
    _check_counts(path, stated, {owner: len(features) for owner, features in classes.items()})
    return {owner: tuple(features) for owner, features in classes.items()}


class _EnumBlock:
    """An 'enum' block while its entries are being read."""

    def __init__(self, line: int, scope: str, type_name: str, feature: str, stated: int) -> None:
        self.line = line
        self.scope = scope
        self.type_name = type_name
        self.feature = feature
        self.stated = stated
        self.entries: List[Entry] = []
        self.symbolics: List[Optional[str]] = []


def read_enumerations(path: str) -> Tuple[Tuple[Enumeration, ...], Tuple[str, ...]]:
    """Reads the 'enum <scope> <Type> <n>' blocks and the 'classes <n>' block.

    Returns the enumerations in table order and the class order of the 'classes' block.
    Constant names must be distinct across all enumerations of the file.
    """
    enums: List[Enumeration] = []
    enum_lines: Dict[str, int] = {}
    constant_lines: Dict[str, int] = {}
    class_order: List[str] = []
    class_lines: Dict[str, int] = {}
    classes_line: Optional[int] = None
    classes_stated = 0
    in_classes = False
    block: Optional[_EnumBlock] = None

    def add_constant(name: str, number: int) -> None:
        if name in constant_lines:
            raise TableError(
                path,
                number,
                "constant %s is already defined on line %d" % (name, constant_lines[name]),
            )
        constant_lines[name] = number

    def close(block: _EnumBlock) -> None:
        if len(block.entries) != block.stated:
            raise TableError(
                path,
                block.line,
                "%s says %d entries but lists %d"
                % (block.type_name, block.stated, len(block.entries)),
            )
        if not block.entries:
            raise TableError(path, block.line, "%s has no entries" % block.type_name)
        sentinel = Entry(_SENTINEL_PREFIX[block.scope] + block.feature.upper(), len(block.entries))
        add_constant(sentinel.name, block.line)
        enums.append(
            Enumeration(
                block.type_name,
                block.feature,
                block.scope,
                tuple(block.entries),
                sentinel,
                tuple(block.symbolics),
            )
        )

    for line in _lines(path):
        fields = line.fields
        if line.indented:
            if block is None and not in_classes:
                raise TableError(
                    path, line.number, "indented line outside an 'enum' or 'classes' block"
                )
            if len(fields) != 1:
                raise TableError(
                    path, line.number, "expected one name per line, got %r" % line.text
                )
            if in_classes:
                type_name = _identifier(path, line, fields[0], "enumeration type")
                if type_name in class_lines:
                    raise TableError(
                        path,
                        line.number,
                        "%s already listed on line %d" % (type_name, class_lines[type_name]),
                    )
                class_lines[type_name] = line.number
                class_order.append(type_name)
                continue
            token = fields[0]
            if token.startswith("="):
                name, symbolic = _identifier(path, line, token[1:], "constant name"), None
            else:
                symbolic = _identifier(path, line, token, "entry name")
                name = block.feature + "_" + symbolic
            add_constant(name, line.number)
            block.entries.append(Entry(name, len(block.entries)))
            block.symbolics.append(symbolic)
            continue

        if block is not None:
            close(block)
        block, in_classes = None, False
        if fields[0] == "enum":
            if len(fields) != 4:
                raise TableError(
                    path, line.number, "expected 'enum <scope> <Type> <number of entries>'"
                )
            scope, type_name = fields[1], _identifier(path, line, fields[2], "enumeration type")
            if scope not in SCOPES:
                raise TableError(
                    path, line.number, "unknown scope %r; use camera or transport" % scope
                )
            suffix = _TYPE_SUFFIX[scope]
            feature = type_name[: -len(suffix)]
            if not type_name.endswith(suffix) or not feature:
                raise TableError(
                    path,
                    line.number,
                    "a %s enumeration's type must be <Feature>%s, got %s"
                    % (scope, suffix, type_name),
                )
            if type_name in enum_lines:
                raise TableError(
                    path,
                    line.number,
                    "enumeration %s already defined on line %d"
                    % (type_name, enum_lines[type_name]),
                )
            enum_lines[type_name] = line.number
            block = _EnumBlock(
                line.number, scope, type_name, feature, _count(path, line, fields[3])
            )
        elif fields[0] == "classes":
            if len(fields) != 2:
                raise TableError(path, line.number, "expected 'classes <number of enumerations>'")
            if classes_line is not None:
                raise TableError(
                    path, line.number, "second 'classes' block (first on line %d)" % classes_line
                )
            classes_line, classes_stated = line.number, _count(path, line, fields[1])
            in_classes = True
        else:
            raise TableError(
                path, line.number, "expected an 'enum' or 'classes' line, got %r" % line.text
            )
    if block is not None:
        close(block)

    if classes_line is None:
        raise TableError(
            path, None, "no 'classes' block giving the order of the typed enumeration classes"
        )
    if len(class_order) != classes_stated:
        raise TableError(
            path,
            classes_line,
            "'classes' says %d but lists %d" % (classes_stated, len(class_order)),
        )
    for type_name in class_order:
        if type_name not in enum_lines:
            raise TableError(
                path, class_lines[type_name], "%s is not an enumeration of this table" % type_name
            )
    missing = [enum.type_name for enum in enums if enum.type_name not in class_lines]
    if missing:
        raise TableError(path, classes_line, "'classes' does not list: %s" % ", ".join(missing))
    return tuple(enums), tuple(class_order)


def read_constant_groups(path: str) -> Tuple[ConstantGroup, ...]:
    """Reads 'group <Type> <description>' lines, each followed by indented '<NAME> <value>' lines."""
    groups: List[ConstantGroup] = []
    group_lines: Dict[str, int] = {}
    constant_lines: Dict[str, int] = {}
    current: Optional[Tuple[int, str, str, List[Entry]]] = None

    def close() -> None:
        number, type_name, description, constants = current
        if not constants:
            raise TableError(path, number, "group %s has no constants" % type_name)
        groups.append(ConstantGroup(type_name, description, tuple(constants)))

    for line in _lines(path):
        fields = line.fields
        if line.indented:
            if current is None:
                raise TableError(path, line.number, "indented line outside a 'group' block")
            if len(fields) != 2:
                raise TableError(
                    path, line.number, "expected '<CONSTANT> <value>', got %r" % line.text
                )
            name = _identifier(path, line, fields[0], "constant name")
            try:
                value = int(fields[1], 0)
            except ValueError:
                raise TableError(
                    path,
                    line.number,
                    "value %r of %s is not an integer (decimal or 0x hex)" % (fields[1], name),
                ) from None
            if not _INT32_MIN <= value <= _INT32_MAX:
                raise TableError(
                    path,
                    line.number,
                    "value %d of %s does not fit a signed 32-bit int" % (value, name),
                )
            if name in constant_lines:
                raise TableError(
                    path,
                    line.number,
                    "constant %s is already defined on line %d" % (name, constant_lines[name]),
                )
            constant_lines[name] = line.number
            current[3].append(Entry(name, value))
            continue
        if current is not None:
            close()
        if fields[0] != "group" or len(fields) < 3:
            raise TableError(
                path, line.number, "expected 'group <Type> <description>', got %r" % line.text
            )
        type_name = _identifier(path, line, fields[1], "enum type")
        if type_name in group_lines:
            raise TableError(
                path,
                line.number,
                "group %s already defined on line %d" % (type_name, group_lines[type_name]),
            )
        group_lines[type_name] = line.number
        description = line.text.split(None, 2)[2]
        current = (line.number, type_name, description, [])
    if current is not None:
        close()
    if not groups:
        raise TableError(path, None, "no constant groups")
    return tuple(groups)


def load(directory: Optional[str] = None) -> Tables:
    """Reads every table of directory (default: this folder) and checks them against each other.

    Each enumeration feature must have its enumeration and each enumeration a feature; all
    constant and type names share one namespace and must be distinct.
    """
    directory = HERE if directory is None else directory

    def path(name: str) -> str:
        return os.path.join(directory, name)

    camera = read_camera_features(path(CAMERA_FEATURES))
    transport = read_transport_features(path(TRANSPORT_FEATURES))
    enums, class_order = read_enumerations(path(ENUMERATIONS))
    sdk_groups = read_constant_groups(path(SDK_CONSTANTS))
    inference = read_constant_groups(path(INFERENCE_BOX_TYPES))
    if len(inference) != 1:
        raise TableError(
            path(INFERENCE_BOX_TYPES), None, "expected exactly one group, found %d" % len(inference)
        )

    scope_of = {enum.type_name: enum.scope for enum in enums}
    used = set()
    uses = [(CAMERA_FEATURES, "camera", (f.name,), f) for f in camera]
    uses += [
        (TRANSPORT_FEATURES, "transport", (owner, f.name), f)
        for owner, features in transport.items()
        for f in features
    ]
    for table, scope, key, feature in uses:
        if feature.enum_type is None:
            continue
        if scope_of.get(feature.enum_type) != scope:
            raise TableError(
                path(table),
                _line_of(path(table), key),
                "enumeration feature %s needs a '%s' enumeration %s in %s"
                % (feature.name, scope, feature.enum_type, ENUMERATIONS),
            )
        used.add(feature.enum_type)
    for enum in enums:
        if enum.type_name not in used:
            raise TableError(
                path(ENUMERATIONS),
                _line_of(path(ENUMERATIONS), ("enum", enum.scope, enum.type_name)),
                "no %s enumeration feature %s uses %s" % (enum.scope, enum.feature, enum.type_name),
            )

    # Every constant and enum type lands in namespace Ostrel and in the Python module, so
    # the names of all tables must be distinct from each other.
    defined: Dict[str, str] = {}
    places = [(path(SDK_CONSTANTS), g.type_name, g) for g in sdk_groups]
    places += [(path(INFERENCE_BOX_TYPES), g.type_name, g) for g in inference]
    places += [(path(ENUMERATIONS), e.type_name, e) for e in enums]
    for table, type_name, record in places:
        constants = (
            record.constants
            if isinstance(record, ConstantGroup)
            else record.entries + (record.sentinel,)
        )
        for name in (type_name,) + tuple(c.name for c in constants):
            if name in defined:
                raise TableError(
                    table,
                    None,
                    "%s (in %s) is also defined by %s" % (name, type_name, defined[name]),
                )
            defined[name] = "%s in %s" % (type_name, os.path.basename(table))

    return Tables(camera, transport, enums, class_order, sdk_groups, inference[0])


def _line_of(path: str, key: Tuple[str, ...]) -> Optional[int]:
    """Number of the first line of a table whose leading fields are key (for error messages)."""
    for line in _lines(path):
        if tuple(line.fields[: len(key)]) == key:
            return line.number
    return None

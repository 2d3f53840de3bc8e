#!/usr/bin/env python3
"""Generates the typed binding classes of the UBL 2.1 document model from the OASIS schemas.

Usage: ubl_gen.py <xsd-folder> <output-folder>

Every schema type becomes one binding class in the C++ namespace of its module, with a run-time
description (member table) that the accessors and the schema-order sorter share. The XML-DSig
module is described by the table in dsig_module() instead of its schema, because its bindings
depart from the content model on purpose (see that function).
"""
import os
import sys
import xml.etree.ElementTree as ET

XS = 'http://www.w3.org/2001/XMLSchema'
Q = '{%s}' % XS

NS = {
    'cbc': 'urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2',
    'cac': 'urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2',
    'ext': 'urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2',
    'udt': 'urn:oasis:names:specification:ubl:schema:xsd:UnqualifiedDataTypes-2',
    'ccts-cct': 'urn:un:unece:uncefact:data:specification:CoreComponentTypeSchemaModule:2',
    'sbc': 'urn:oasis:names:specification:ubl:schema:xsd:SignatureBasicComponents-2',
    'sac': 'urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2',
    'sig': 'urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2',
    'ds': 'http://www.w3.org/2000/09/xmldsig#',
    'xades': 'http://uri.etsi.org/01903/v1.3.2#',
    'xades141': 'http://uri.etsi.org/01903/v1.4.1#',
}

DOCUMENTS = ['ApplicationResponse', 'CreditNote', 'DespatchAdvice', 'Invoice', 'Order', 'OrderCancellation',
             'OrderChange', 'OrderResponse']

# unit, schema file (None: described in code), namespace declarations of its classes
MODULES = [
    ('CCTS_CCT_SchemaModule_2_1', 'common/CCTS_CCT_SchemaModule-2.1.xsd', []),
    ('UBL_UnqualifiedDataTypes_2_1', 'common/UBL-UnqualifiedDataTypes-2.1.xsd', []),
    ('UBL_QualifiedDataTypes_2_1', 'common/UBL-QualifiedDataTypes-2.1.xsd', []),
    ('UBL_CommonBasicComponents_2_1', 'common/UBL-CommonBasicComponents-2.1.xsd', ['cbc', 'udt', 'ccts-cct']),
    ('UBL_CommonAggregateComponents_2_1', 'common/UBL-CommonAggregateComponents-2.1.xsd',
     ['cac', 'cbc', 'udt', 'ccts-cct']),
    ('UBL_ExtensionContentDataType_2_1', 'common/UBL-ExtensionContentDataType-2.1.xsd', ['ext']),
    ('UBL_CommonExtensionComponents_2_1', 'common/UBL-CommonExtensionComponents-2.1.xsd',
     ['ext', 'cbc', 'udt', 'ccts-cct']),
    ('UBL_SignatureBasicComponents_2_1', 'common/UBL-SignatureBasicComponents-2.1.xsd', ['sbc', 'udt', 'ccts-cct']),
    ('UBL_xmldsig_core_schema_2_1', None, []),
    ('UBL_XAdESv132_2_1', 'common/UBL-XAdESv132-2.1.xsd', ['xades']),
    ('UBL_XAdESv141_2_1', 'common/UBL-XAdESv141-2.1.xsd', ['xades141', 'xades']),
    ('UBL_SignatureAggregateComponents_2_1', 'common/UBL-SignatureAggregateComponents-2.1.xsd',
     ['sac', 'cbc', 'udt', 'ccts-cct', 'sbc', 'ds']),
    ('UBL_CommonSignatureComponents_2_1', 'common/UBL-CommonSignatureComponents-2.1.xsd',
     ['sig', 'sac', 'cbc', 'udt', 'ccts-cct', 'sbc', 'ds']),
] + [('UBL_%s_2_1' % d, 'maindoc/UBL-%s-2.1.xsd' % d, ['doc', 'ext', 'cbc', 'udt', 'ccts-cct', 'cac'])
     for d in DOCUMENTS]

# Schema modules whose repeatable choices and simple-typed children get their own members.
SIGNATURE_MODULES = {'UBL_xmldsig_core_schema_2_1', 'UBL_XAdESv132_2_1', 'UBL_XAdESv141_2_1'}

XSD_VALUE = {'decimal': 'Float', 'dateTime': 'DateTime', 'date': 'Date', 'time': 'Time', 'boolean': 'Boolean',
             'integer': 'Integer'}


class Member:
    def __init__(self, name, kind, vtype='None', ns='', xml='', cls=None):
        self.name, self.kind, self.vtype, self.ns, self.xml, self.cls = name, kind, vtype, ns, xml, cls


class Cls:
    def __init__(self, module, name, kind, base=None):
        self.module, self.name, self.kind, self.base = module, name, kind, base
        self.members = []
        self.decls = []
        self.item = None  # (name, ns, class) for list types; class for lists
        self.alternatives = []
        self.derived = False  # derived from another binding class without new members

    def qual(self):
        return '%s::%s' % (self.module, self.name)

    def iface(self):
        return '%s::I%s' % (self.module, self.name[1:])


class Module:
    def __init__(self, unit, path, decls):
        self.unit, self.path, self.decl_keys = unit, path, decls
        self.classes = []
        self.globals = []  # (element name, ns, class)
        self.lists = {}  # list name -> Cls
        self.list_by_item = {}
        self.deps = set()
        self.simple_item = None

    def simple(self):
        """The module's own class of list and choice items of a simple string type."""
        if self.simple_item is None:
            self.simple_item = Cls(self.unit, 'TXMLSimpleOWideStringListItem', 'SimpleItem')
            self.classes.append(self.simple_item)
        return self.simple_item


class Generator:
    def __init__(self, xsd_dir):
        self.xsd_dir = xsd_dir
        self.types = {}  # (ns, type name) -> Cls
        self.elements = {}  # (ns, element name) -> (ns, type) or ('xsd', simple)
        self.modules = []

    # ---- schema reading ----
    def read(self, path):
        nsmap = {}
        for event, (prefix, uri) in ET.iterparse(path, events=['start-ns']):
            nsmap.setdefault(prefix, uri)
        return ET.parse(path).getroot(), nsmap

    def qname(self, text, nsmap, target):
        prefix, _, local = text.rpartition(':')
        uri = nsmap.get(prefix, target if not prefix else None)
        return uri, local

    def run(self):
        for unit, path, decls in MODULES:
            m = Module(unit, path, decls)
            self.modules.append(m)
            if path is None:
                self.dsig_module(m)
            else:
                self.schema_module(m)
        for m in self.modules:
            self.assign_decls(m)

    def schema_module(self, m):
        root, nsmap = self.read(os.path.join(self.xsd_dir, m.path))
        target = root.get('targetNamespace')
        m.target = target
        m.nsmap, m.root = nsmap, root
        for e in root.findall(Q + 'element'):
            t = e.get('type')
            self.elements[(target, e.get('name'))] = self.qname(t, nsmap, target) if t else (XS, 'anyType')
        cts = root.findall(Q + 'complexType')
        for ct in cts:
            self.types[(target, ct.get('name'))] = Cls(m.unit, 'TXML' + ct.get('name'), 'Node')
        for ct in cts:
            self.build_type(m, ct, self.types[(target, ct.get('name'))])
        for e in root.findall(Q + 'element'):
            cls = self.element_class(m, self.elements[(target, e.get('name'))])
            if cls is not None:
                m.globals.append((e.get('name'), target, cls))

    def element_class(self, m, typ):
        if typ[0] == XS:
            return None
        cls = self.types[typ]
        if cls.module != m.unit:
            m.deps.add(cls.module)
        return cls

    def build_type(self, m, ct, cls):
        target = m.target
        sc = ct.find(Q + 'simpleContent')
        cc = ct.find(Q + 'complexContent')
        if sc is not None or cc is not None:
            d = sc[0] if sc is not None else cc[0]
            base = self.qname(d.get('base'), m.nsmap, target)
            if base in self.types:
                cls.base = self.types[base]
                cls.derived = True
                if cls.base.module != m.unit:
                    m.deps.add(cls.base.module)
                m.classes.append(cls)
                return
            cls.members.append(Member('Value', 'Value', XSD_VALUE.get(base[1], 'String')))
            self.attributes(m, d, cls)
            m.classes.append(cls)
            return
        particles = []
        for child in ct:
            if child.tag in (Q + 'sequence', Q + 'choice'):
                self.flatten(m, child, False, particles)
        elems = [p for p in particles if p[0] == 'element']
        choices = [p for p in particles if p[0] == 'choice']
        if len(particles) == 1 and elems and elems[0][2]:
            _, name, _, ns, item = elems[0]
            cls.kind = 'ListType'
            cls.item = (name, ns, item)
        else:
            for p in particles:
                if p[0] == 'choice':
                    choice = Cls(m.unit, cls.name + 'Choice', 'Choice')
                    choice.alternatives = p[1]
                    m.classes.append(choice)
                    cls.members.append(Member('Choice', 'Choice', 'Node', '', '', choice))
                    continue
                _, name, repeated, ns, item = p
                if repeated:
                    cls.members.append(Member(name, 'List', 'List', ns, name, self.list_class(m, item, name)))
                elif isinstance(item, str):
                    cls.members.append(Member(name, 'ValueChild', item, ns, name))
                else:
                    cls.members.append(Member(name, 'Single', 'Node', ns, name, item))
        self.attributes(m, ct, cls)
        m.classes.append(cls)

    def attributes(self, m, parent, cls):
        for a in parent.iter(Q + 'attribute'):
            name = a.get('name')
            cls.members.append(Member(name[0].upper() + name[1:], 'Attribute', 'String', '', name))

    def resolve_element(self, m, e):
        """(name, ns, class or value type) of an element particle."""
        if e.get('ref'):
            ns, name = self.qname(e.get('ref'), m.nsmap, m.target)
            typ = self.elements[(ns, name)]
        else:
            name, ns = e.get('name'), m.target
            typ = self.qname(e.get('type'), m.nsmap, m.target) if e.get('type') else (XS, 'anyType')
        if typ[0] == XS or typ not in self.types:
            return name, ns, XSD_VALUE.get(typ[1], 'String') if typ[0] == XS else 'String'
        cls = self.types[typ]
        if cls.module != m.unit:
            m.deps.add(cls.module)
        return name, ns, cls

    def flatten(self, m, group, repeated, out):
        rep = repeated or group.get('maxOccurs', '1') not in ('0', '1')
        if group.tag == Q + 'choice' and rep and m.unit in SIGNATURE_MODULES:
            alts = []
            for e in group.findall(Q + 'element'):
                name, ns, item = self.resolve_element(m, e)
                alts.append((name, ns, item if not isinstance(item, str) else m.simple()))
            if alts:
                out.append(('choice', alts))
            return
        for p in group:
            if p.tag == Q + 'element':
                name, ns, item = self.resolve_element(m, p)
                r = rep or p.get('maxOccurs', '1') not in ('0', '1')
                if r and isinstance(item, str):
                    item = m.simple()
                if any(o[0] == 'element' and o[1] == name for o in out):
                    continue
                out.append(('element', name, r, ns, item))
            elif p.tag in (Q + 'sequence', Q + 'choice'):
                self.flatten(m, p, rep, out)

    def list_class(self, m, item, element):
        key = id(item)
        if key in m.list_by_item:
            return m.list_by_item[key]
        base = 'TXML' + (item.name[4:] if item.kind != 'SimpleItem' else element) + 'List'
        name, n = base, 2
        while name in m.lists:
            name, n = base + str(n), n + 1
        cls = Cls(m.unit, name, 'List')
        cls.item = item
        m.lists[name] = cls
        m.list_by_item[key] = cls
        m.classes.append(cls)
        return cls

    # ---- XML-DSig: bound by a fixed table, not by the content model ----
    def dsig_module(self, m):
        ds = NS['ds']
        m.target = ds
        names = ['Signature', 'SignatureValue', 'SignedInfo', 'CanonicalizationMethod', 'SignatureMethod',
                 'Reference', 'Transforms', 'Transform', 'DigestMethod', 'KeyInfo', 'KeyValue', 'RetrievalMethod',
                 'X509Data', 'PGPData', 'SPKIData', 'Object', 'Manifest', 'SignatureProperties',
                 'SignatureProperty', 'DSAKeyValue', 'RSAKeyValue']
        c = {}
        for n in names + ['X509IssuerSerial']:
            c[n] = Cls(m.unit, 'TXML%sType' % n, 'Node')
            self.types[(ds, n + 'Type')] = c[n]
        for n in names:
            self.elements[(ds, n)] = (ds, n + 'Type')
        for n in ('DigestValue', 'KeyName', 'MgmtData'):
            self.elements[(ds, n)] = (XS, 'string')

        def single(n, cls=None):
            return Member(n, 'Single', 'Node', ds, n, cls or c[n])

        def text(n, t='String'):
            return Member(n, 'ValueChild', t, ds, n)

        def attr(n):
            return Member(n[0].upper() + n[1:], 'Attribute', 'String', '', n)

        def lst(n, cls_name, item):
            lc = Cls(m.unit, cls_name, 'List')
            lc.item = item
            return Member(n, 'List', 'List', ds, n, lc), lc

        def list_type(n, item_name, item):
            c[n].kind = 'ListType'
            c[n].item = (item_name, ds, item)

        object_list = lst('Object', 'TXMLObjectTypeList', c['Object'])
        reference_list = lst('Reference', 'TXMLReferenceTypeList', c['Reference'])
        c['Signature'].members = [single('SignedInfo'), single('SignatureValue'), single('KeyInfo'), object_list[0],
                                  attr('Id')]
        c['SignatureValue'].members = [Member('Value', 'Value', 'String'), attr('Id')]
        c['SignedInfo'].members = [single('CanonicalizationMethod'), single('SignatureMethod'), reference_list[0],
                                   attr('Id')]
        c['CanonicalizationMethod'].members = [attr('Algorithm')]
        c['SignatureMethod'].members = [text('HMACOutputLength', 'Integer'), attr('Algorithm')]
        c['Reference'].members = [single('Transforms'), single('DigestMethod'), text('DigestValue'), attr('Id'),
                                  attr('URI'), attr('Type')]
        list_type('Transforms', 'Transform', c['Transform'])
        list_type('Transform', 'XPath', m.simple())
        c['Transform'].members = [attr('Algorithm')]
        c['DigestMethod'].members = [attr('Algorithm')]
        choice = Cls(m.unit, 'TXMLKeyInfoTypeChoice', 'Choice')
        choice.alternatives = [('KeyName', ds, m.simple()), ('KeyValue', ds, c['KeyValue']),
                               ('RetrievalMethod', ds, c['RetrievalMethod']), ('X509Data', ds, c['X509Data']),
                               ('PGPData', ds, c['PGPData']), ('SPKIData', ds, c['SPKIData']),
                               ('MgmtData', ds, m.simple())]
        c['KeyInfo'].members = [Member('Choice', 'Choice', 'Node', '', '', choice), attr('Id')]
        c['KeyValue'].members = [single('DSAKeyValue'), single('RSAKeyValue')]
        c['RetrievalMethod'].members = [single('Transforms'), attr('URI'), attr('Type')]
        c['X509Data'].members = [single('X509IssuerSerial'), text('X509SKI'), text('X509SubjectName'),
                                 text('X509Certificate'), text('X509CRL')]
        c['X509IssuerSerial'].members = [text('X509IssuerName'), text('X509SerialNumber', 'Integer')]
        # Both alternatives of the schema's choice: PGPKeyPacket_0 is the same first PGPKeyPacket child.
        c['PGPData'].members = [text('PGPKeyID'), text('PGPKeyPacket'),
                                Member('PGPKeyPacket_0', 'ValueChild', 'String', ds, 'PGPKeyPacket')]
        list_type('SPKIData', 'SPKISexp', m.simple())
        c['Object'].members = [attr('Id'), attr('MimeType'), attr('Encoding')]
        list_type('Manifest', 'Reference', c['Reference'])
        c['Manifest'].members = [attr('Id')]
        list_type('SignatureProperties', 'SignatureProperty', c['SignatureProperty'])
        c['SignatureProperties'].members = [attr('Id')]
        c['SignatureProperty'].members = [attr('Target'), attr('Id')]
        # Declared G, Y, J before P and Q, unlike the schema's sequence.
        c['DSAKeyValue'].members = [text(n) for n in ['G', 'Y', 'J', 'P', 'Q', 'Seed', 'PgenCounter']]
        c['RSAKeyValue'].members = [text('Modulus'), text('Exponent')]
        for n in names + ['X509IssuerSerial']:
            m.classes.append(c[n])
        for extra in (object_list[1], reference_list[1], choice):
            m.classes.append(extra)
        for n in names:
            c[n].decls = [('ds', ds)]
            m.globals.append((n, ds, c[n]))

    # ---- namespace declarations of RegisterNameSpaces ----
    def assign_decls(self, m):
        if m.unit == 'UBL_xmldsig_core_schema_2_1' or not m.decl_keys:
            return

        def uri(k):
            return m.target if k == 'doc' else NS[k]

        reaches_ds = self.reaching_ds(m) if m.unit == 'UBL_XAdESv132_2_1' else set()
        for cls in m.classes:
            if cls.kind in ('List', 'Choice'):
                continue
            keys = list(m.decl_keys)
            if m.unit == 'UBL_CommonBasicComponents_2_1' and cls.base is not None and cls.base.base is None:
                keys = ['cbc', 'udt']  # built on the typed date, time and indicator values
            if m.unit == 'UBL_CommonExtensionComponents_2_1' and cls.derived:
                keys = ['ext', 'udt', 'ccts-cct']
            if m.unit == 'UBL_ExtensionContentDataType_2_1':
                keys = ['ext']
            if cls in reaches_ds:
                keys = keys + ['ds']
            cls.decls = [('' if i == 0 else k, uri(k)) for i, k in enumerate(keys)]

    def reaching_ds(self, m):
        def refs(cls):
            out = []
            for mem in cls.members:
                if mem.cls is not None:
                    out.append(mem.cls.item if mem.kind == 'List' else mem.cls)
                    if mem.kind == 'Choice':
                        out += [a[2] for a in mem.cls.alternatives]
            if cls.kind == 'ListType':
                out.append(cls.item[2])
            if cls.base is not None:
                out.append(cls.base)
            return [o for o in out if isinstance(o, Cls)]

        result = set()
        for cls in m.classes:
            seen, stack = set(), [cls]
            while stack:
                c = stack.pop()
                if id(c) in seen:
                    continue
                seen.add(id(c))
                if c is not cls and c.module == 'UBL_xmldsig_core_schema_2_1':
                    result.add(cls)
                    break
                if c.module == m.unit:
                    stack += refs(c)
        roots = {id(g[2]) for g in m.globals}
        return {c for c in result if id(c) in roots and not c.derived}


# ---- C++ emission ----

def cstr(s):
    return '"%s"' % s


VALUE_CPP = {'Float': 'double', 'Boolean': 'bool', 'String': 'std::string', 'Integer': 'std::int32_t',
             'Date': 'TDate', 'Time': 'TTimeOfDay', 'DateTime': 'TDateTime'}


def members_with_exists(cls):
    out = []
    for mem in cls.members:
        out.append(mem)
        if mem.kind in ('Single', 'Attribute', 'ValueChild'):
            out.append(Member(mem.name + 'Exists', 'Exists', 'Boolean', mem.ns, mem.xml))
    return out


def base_decl(cls):
    if cls.derived:
        return cls.base.qual()
    if cls.kind == 'List':
        return 'DataBinding::TDataBindingTypedList<%s>' % cls.item.qual()
    if cls.kind == 'ListType':
        return 'DataBinding::TDataBindingTypedList<%s>' % cls.item[2].qual()
    if cls.kind == 'Choice':
        return 'DataBinding::TDataBindingNodeMultipleList'
    return 'DataBinding::TDataBindingNode'


def accessor_decls(cls):
    out = []
    for mem in cls.members:
        n = mem.name
        if mem.kind == 'Single':
            out += ['%s Get_%s();' % (mem.cls.iface(), n), 'bool Get_%sExists() const;' % n]
        elif mem.kind == 'List':
            out.append('%s Get_%s();' % (mem.cls.iface(), n))
        elif mem.kind == 'Choice':
            out.append('%s Get_Choice();' % mem.cls.iface())
        elif mem.kind == 'Attribute':
            out += ['std::string Get_%s() const;' % n, 'bool Get_%sExists() const;' % n,
                    'void Set_%s(const std::string& aValue);' % n]
        elif mem.kind == 'Value':
            t = VALUE_CPP[mem.vtype]
            out += ['%s Get_Value() const;' % t, 'void Set_Value(%s aValue);' % (
                'const std::string&' if t == 'std::string' else t)]
        elif mem.kind == 'ValueChild':
            t = VALUE_CPP[mem.vtype]
            out += ['%s Get_%s() const;' % (t, n), 'bool Get_%sExists() const;' % n,
                    'void Set_%s(%s aValue);' % (n, 'const std::string&' if t == 'std::string' else t)]
    if cls.kind == 'SimpleItem':
        out += ['std::string GetValue() const;', 'void SetValue(const std::string& aValue);']
    if cls.kind == 'Choice':
        for name, ns, alt in cls.alternatives:
            out += ['%s Add%s();' % (alt.iface(), name), '%s Insert%s(const DataBinding::IDataBindingNode& aBefore);' % (
                alt.iface(), name)]
    return out


def accessor_defs(cls, table):
    out = []
    q = cls.name
    all_members = members_with_exists(cls)
    idx = {id(m): i for i, m in enumerate(all_members)}
    for mem in cls.members:
        n, i = mem.name, idx[id(mem)]
        ref = '%s[%d]' % (table, i)
        if mem.kind == 'Single':
            out.append('%s %s::Get_%s() { return Single<%s>(%s); }' % (mem.cls.iface(), q, n, mem.cls.qual(), ref))
            out.append('bool %s::Get_%sExists() const { return ChildExists(%s); }' % (q, n, ref))
        elif mem.kind == 'List':
            out.append('%s %s::Get_%s() { return ListView<%s>(%s); }' % (mem.cls.iface(), q, n, mem.cls.qual(), ref))
        elif mem.kind == 'Choice':
            out.append('%s %s::Get_Choice() { return ChoiceView<%s>(%s); }' % (mem.cls.iface(), q, mem.cls.qual(), ref))
        elif mem.kind == 'Attribute':
            out.append('std::string %s::Get_%s() const { return GetAttribute(%s); }' % (q, n, ref))
            out.append('bool %s::Get_%sExists() const { return AttributeExists(%s); }' % (q, n, ref))
            out.append('void %s::Set_%s(const std::string& aValue) { SetAttribute(%s, aValue); }' % (q, n, ref))
        elif mem.kind == 'Value':
            t = VALUE_CPP[mem.vtype]
            if mem.vtype == 'String':
                out.append('std::string %s::Get_Value() const { return GetText(); }' % q)
                out.append('void %s::Set_Value(const std::string& aValue) { SetText(aValue); }' % q)
            else:
                out.append('%s %s::Get_Value() const { return Get%sValue(); }' % (t, q, mem.vtype))
                out.append('void %s::Set_Value(%s aValue) { Set%sValue(aValue); }' % (q, t, mem.vtype))
        elif mem.kind == 'ValueChild':
            out.append('bool %s::Get_%sExists() const { return ChildExists(%s); }' % (q, n, ref))
            if mem.vtype == 'Integer':
                out.append('std::int32_t %s::Get_%s() const { return GetIntegerChild(%s); }' % (q, n, ref))
                out.append('void %s::Set_%s(std::int32_t aValue) { SetIntegerChild(%s, aValue); }' % (q, n, ref))
            elif mem.vtype == 'DateTime':
                out.append('TDateTime %s::Get_%s() const { return IsoStrToDateTime(GetValueChildText(%s), '
                           'GetOptions().Contains(DataBinding::dboUTCDateTime)); }' % (q, n, ref))
                out.append('void %s::Set_%s(TDateTime aValue) { SetValueChildText(%s, DateTimeToIsoStr(aValue, '
                           'GetOptions().Contains(DataBinding::dboUTCDateTime), '
                           'GetOptions().Contains(DataBinding::dboWriteDateTimeWithTZ))); }' % (q, n, ref))
            else:
                out.append('std::string %s::Get_%s() const { return GetValueChildText(%s); }' % (q, n, ref))
                out.append('void %s::Set_%s(const std::string& aValue) { SetValueChildText(%s, aValue); }' % (
                    q, n, ref))
    if cls.kind == 'SimpleItem':
        out.append('std::string %s::GetValue() const { return GetText(); }' % q)
        out.append('void %s::SetValue(const std::string& aValue) { SetText(aValue); }' % q)
    if cls.kind == 'Choice':
        for i, (name, ns, alt) in enumerate(cls.alternatives):
            out.append('%s %s::Add%s() { return std::static_pointer_cast<%s>(AddAlternative(%d)); }' % (
                alt.iface(), q, name, alt.qual(), i))
            out.append('%s %s::Insert%s(const DataBinding::IDataBindingNode& aBefore) { return '
                       'std::static_pointer_cast<%s>(InsertAlternative(%d, aBefore)); }' % (alt.iface(), q, name,
                                                                                          alt.qual(), i))
    return out


def order_classes(m):
    """Bases before derived classes within a module."""
    done, out = set(), []

    def visit(c):
        if id(c) in done:
            return
        if c.derived and c.base.module == m.unit:
            visit(c.base)
        done.add(id(c))
        out.append(c)

    for c in m.classes:
        visit(c)
    return out


def emit_module(m, out_dir):
    classes = order_classes(m)
    h = ['// Generated by tools/ubl-gen/ubl_gen.py from the UBL 2.1 schemas. Do not edit.', '#pragma once', '',
         '#include "DataBinding.h"']
    h += ['#include "%s.h"' % d for d in sorted(m.deps)]
    h += ['', 'namespace %s {' % m.unit, '']
    for c in classes:
        h.append('class %s;' % c.name)
        h.append('using I%s = std::shared_ptr<%s>;' % (c.name[1:], c.name))
    h.append('')
    for c in classes:
        h.append('class %s : public %s {' % (c.name, base_decl(c)))
        h.append('public:')
        h.append('  static const DataBinding::TClassInfo ClassInfo;')
        h += ['  ' + d for d in accessor_decls(c)]
        h.append('};')
        h.append('')
    for name, ns, cls in m.globals:
        iface = cls.iface()
        h.append('%s Get%s(const IXMLDocument& aDoc, DataBinding::TDataBindingOptions aOptions);' % (iface, name))
        h.append('%s Load%s(const std::string& aFileName, DataBinding::TDataBindingOptions aOptions);' % (iface, name))
        h.append('%s New%s(DataBinding::TDataBindingOptions aOptions);' % (iface, name))
    h += ['', '}  // namespace %s' % m.unit, '']

    s = ['// Generated by tools/ubl-gen/ubl_gen.py from the UBL 2.1 schemas. Do not edit.',
         '#include "%s.h"' % m.unit, '', 'namespace %s {' % m.unit, '', 'using DataBinding::TMemberKind;',
         'using DataBinding::TValueType;', 'using DataBinding::TClassKind;', '', 'namespace {']
    uris = sorted({mem.ns for c in classes for mem in c.members if mem.ns} |
                  {a[1] for c in classes for a in c.alternatives} |
                  {c.item[1] for c in classes if c.kind == 'ListType'} | {u for c in classes for _, u in c.decls} |
                  {g[1] for g in m.globals})
    uri_name = {u: 'U%d' % i for i, u in enumerate(uris)}
    for u in uris:
        s.append('constexpr char %s[] = "%s";' % (uri_name[u], u))
    s.append('}  // namespace')
    s.append('')
    for c in classes:
        mems = members_with_exists(c)
        table = 'nullptr'
        if mems:
            table = 'M_' + c.name
            s.append('static const DataBinding::TMemberInfo %s[] = {' % table)
            for mem in mems:
                s.append('    {%s, TMemberKind::%s, TValueType::%s, %s, %s, %s},' % (
                    cstr(mem.name), mem.kind, mem.vtype, uri_name[mem.ns] if mem.ns else '""', cstr(mem.xml),
                    '&' + mem.cls.qual() + '::ClassInfo' if mem.cls is not None else 'nullptr'))
            s.append('};')
        decls = 'nullptr'
        if c.decls:
            decls = 'D_' + c.name
            s.append('static const DataBinding::TNameSpaceDecl %s[] = {%s};' % (
                decls, ', '.join('{%s, %s}' % (cstr(p), uri_name[u]) for p, u in c.decls)))
        alts = 'nullptr'
        if c.alternatives:
            alts = 'A_' + c.name
            s.append('static const DataBinding::TChoiceAlternative %s[] = {%s};' % (alts, ', '.join(
                '{%s, %s, &%s::ClassInfo}' % (cstr(n), uri_name[u], a.qual()) for n, u, a in c.alternatives)))
        kind = c.kind if not c.derived else c.base.kind if c.base.kind in ('ListType',) else 'Node'
        item_cls, item_name, item_ns = 'nullptr', 'nullptr', 'nullptr'
        if c.kind == 'List':
            item_cls = '&%s::ClassInfo' % c.item.qual()
        elif c.kind == 'ListType':
            item_cls = '&%s::ClassInfo' % c.item[2].qual()
            item_name, item_ns = cstr(c.item[0]), uri_name[c.item[1]]
        s.append('const DataBinding::TClassInfo %s::ClassInfo = {%s, %s, %s, TClassKind::%s, %s, %d, %s, %d, %s, %s, '
                 '%s, %s, %d, &DataBinding::MakeBinding<%s>};' % (
                     c.name, cstr(m.unit), cstr(c.name), '&%s::ClassInfo' % c.base.qual() if c.derived else 'nullptr',
                     kind, table, len(mems), decls, len(c.decls), item_cls, item_name, item_ns, alts,
                     len(c.alternatives), c.name))
        s += accessor_defs(c, table)
        s.append('')
    for name, ns, cls in m.globals:
        iface, qual = cls.iface(), cls.qual()
        prefix = cstr('ds' if m.unit == 'UBL_xmldsig_core_schema_2_1' else '')
        args = '%s, %s, %s, aOptions' % (prefix, uri_name[ns], cstr(name))
        cast = 'return std::static_pointer_cast<%s>(DataBinding::' % qual
        info = '%s::ClassInfo' % qual
        s.append('%s Get%s(const IXMLDocument& aDoc, DataBinding::TDataBindingOptions aOptions) { %sGetRoot(%s, aDoc, '
                 '%s)); }' % (iface, name, cast, info, args))
        s.append('%s Load%s(const std::string& aFileName, DataBinding::TDataBindingOptions aOptions) { %sLoadRoot(%s, '
                 'aFileName, %s)); }' % (iface, name, cast, info, args))
        s.append('%s New%s(DataBinding::TDataBindingOptions aOptions) { %sNewRoot(%s, %s)); }' % (
            iface, name, cast, info, args))
    s += ['', '}  // namespace %s' % m.unit, '']
    write(os.path.join(out_dir, m.unit + '.h'), '\n'.join(h))
    write(os.path.join(out_dir, m.unit + '.cpp'), '\n'.join(s))


def emit_registry(modules, out_dir):
    s = ['// Generated by tools/ubl-gen/ubl_gen.py. Do not edit.', '#include "UBL.Registry.h"', '']
    s += ['#include "%s.h"' % m.unit for m in modules]
    s += ['', 'namespace UBLRegistry {', '', 'namespace {']
    for m in modules:
        if m.classes:
            s.append('const DataBinding::TClassInfo* const C_%s[] = {%s};' % (
                m.unit, ', '.join('&%s::ClassInfo' % c.qual() for c in m.classes)))
    s.append('const TModuleInfo Modules_[] = {')
    for m in modules:
        s.append('    {"%s", %s, %d, %d},' % (m.unit, 'C_' + m.unit if m.classes else 'nullptr', len(m.classes),
                                              len(m.globals)))
    s += ['};', '}  // namespace', '',
          'std::span<const TModuleInfo> Modules() { return Modules_; }', '', '}  // namespace UBLRegistry', '']
    write(os.path.join(out_dir, 'UBL_Registry.cpp'), '\n'.join(s))


def write(path, text):
    old = None
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            old = f.read()
    if old != text:
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    gen = Generator(sys.argv[1])
    gen.run()
    os.makedirs(sys.argv[2], exist_ok=True)
    for m in gen.modules:
        emit_module(m, sys.argv[2])
    emit_registry(gen.modules, sys.argv[2])


if __name__ == '__main__':
    main()

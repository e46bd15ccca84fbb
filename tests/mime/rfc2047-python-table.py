#!/usr/bin/env python3
"""Prints the rows of kPythonTable in rfc1522HeadersTest.cpp: each Subject value as Python's email
package shows it with its default policy (email.policy.default), in UTF-8. Run it again after
adding a value, and paste its output over the table; the test itself does not need Python."""
import email
import email.policy

VALUES = [
    # RFC 2047 section 8
    "(=?ISO-8859-1?Q?a?=)",
    "(=?ISO-8859-1?Q?a?= b)",
    "(=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)",
    "(=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=)",
    "(=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=)",
    "(=?ISO-8859-1?Q?a_b?=)",
    "(=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=)",
    "=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?=",
    "=?US-ASCII?Q?Keith_Moore?=",
    # Russian mail: each charset, words split within a phrase, folds
    "=?koi8-r?B?8NLJ18XU?= =?koi8-r?Q?_=CD=C9=D2?=",
    "=?windows-1251?B?z/Do4uXy?=",
    "=?utf-8?B?0J/RgNC40LLQtdGC?=",
    "Re: =?koi8-r?B?8NLJ18XU?=\r\n =?windows-1251?Q?_=EC=E8=F0?= !",
    "=?utf-8?q?caf=C3=A9?= =?iso-8859-1?q?caf=E9?=",
    # a character of UTF-8 cut between two words of one charset
    "=?utf-8?B?0J/R?= =?utf-8?B?gNC4?=",
    "=?utf-8?q?=D0?=\r\n =?UTF-8?q?=9F?=",
    # where words are found
    "foo =?bar =?utf-8?q?x?=",
    "a=?utf-8?q?b?=c",
    "=?utf-8?q?a?==?utf-8?q?b?=",
    "=?utf-8?q?a?= x =?utf-8?q?b?=",
    "=?utf-8?q?a?=\t =?utf-8?q?b?=",
    "=?UTF-8?Q?=41=42?=",
    "=?utf-8?q?a_b=3F?=",
    "=?utf-8*ru?q?x?=",
    "=?utf-8?b?0J/RgA?=",
    "=?utf-8?q?=F0=9F=98=80?=",
    "=?utf-8?q?a=?= =?utf-8?q?=4?=",
    # not words
    "=?utf-8?x?a?=",
    "=? utf-8?q?a?=",
    "plain text only",
]


def cpp(text):
    out = '"'
    for b in text.encode("utf-8"):
        c = chr(b)
        if c in '"\\':
            out += "\\" + c
        elif 0x20 <= b < 0x7F:
            # a hex escape swallows any hex digit after it: close and reopen the literal
            if out.endswith('"') is False and out[-4:-2] == "\\x" and c in "0123456789abcdefABCDEF":
                out += '" "'
            out += c
        elif c == "\r":
            out += "\\r"
        elif c == "\n":
            out += "\\n"
        elif c == "\t":
            out += "\\t"
        else:
            out += f"\\x{b:02X}"
    return out + '"'


for value in VALUES:
    message = email.message_from_string("Subject: " + value + "\r\n\r\n", policy=email.policy.default)
    print(f"    {{{cpp(value)}, {cpp(str(message['Subject']))}}},")

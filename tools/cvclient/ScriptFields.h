// Turning a script line of cvclient into a request's fields.
//
// A line is words separated by blanks; a word in double quotes may hold
// blanks and the escapes \" \\ \n \r \t \xHH, and "" is the empty word.
//
// Each word is written as the field type of the operation list says
// (rpc/RPCCatalogue.h), in wire order:
//   i32 u32 u16 u8   a decimal number, or hexadecimal after "0x"; checked
//                    against the width (i32 also takes 0x80000000 and up)
//   f64              a decimal number ("45000.5")
//   str              the word's bytes; "hex:..." gives the bytes in hex
//   rec              a whole versioned record in hex ("hex:" optional), or
//                    a record given as fields, "key=value" joined by commas
//                    (a comma followed by a name and "=" starts the next
//                    field; other commas belong to the value):
//                    "user=NAME,full=...,email=...,desc=...,id=N,flags=N"
//                    makes a user record (type 12);
//                    "url=URL,title=...,comment=...,category=ID,keywords=...,
//                    id=N" a bookmark (without category= it takes the
//                    category the operation names, else the default one);
//                    "project=NAME,parent=ID,description=...,keywords=..."
//                    a new project below the folder ID
//                    "resource=DESCRIPTION,file=NAME,size=N,category=ID,
//                    creator=ID" a new resource's record (ResourcePut),
//                    its N stored bytes sent after it in AsyncData chunks
//   ids              "1,2,3" (packed 32-bit ids); "" for none
//   raw17 raw5       the packed records in hex (the count is the field before)
//   stream           the bytes in hex
#pragma once

#include <string>
#include <vector>

class TRPCData;

// Splits a line into words; false (with a reason) for an unclosed quote or
// a bad escape.
bool SplitScriptLine(const std::string& line, std::vector<std::string>& words, std::string& error);

// Appends the words as the fields of `fieldTypes` ("u32 i32 f64 ..."); false
// (with a reason naming the field) when a word does not fit its type or the
// count of words differs from the count of fields.
bool PutScriptFields(TRPCData& packet, const std::string& fieldTypes, const std::vector<std::string>& words,
                     std::string& error);

// Hex of bytes, lower case; and back (false for odd lengths or non-hex).
std::string BytesToHex(const std::string& bytes);
bool HexToBytes(const std::string& hex, std::string& bytes);

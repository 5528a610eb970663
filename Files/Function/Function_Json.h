#pragma once
// json_encode, json_decode, json_stringify and json_parse.
void Json_RegisterFunctions();

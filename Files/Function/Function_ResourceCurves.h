#pragma once
// Registrars of the animation curve, asset tag (with the finding of assets by
// tag) and timeline built-ins, with the two tile set descriptions; the
// resource family's registrar enters them.
void AnimCurve_RegisterBuiltins();
void AssetTag_RegisterBuiltins();
void TimeLine_RegisterBuiltins();
// The effect and layer-effect built-ins (Function_ResourceEffects.cpp).
void Effect_RegisterBuiltins();
// The sequence creation built-ins (Function_ResourceSequences.cpp).
void Sequence_RegisterBuiltins();

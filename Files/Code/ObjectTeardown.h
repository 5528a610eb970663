#pragma once
// Until the collector exists nothing frees collected objects: tests end by
// destroying every object in the object table, the pooled objects and the
// runtime's references to them, leaving the object runtime as at start-up
// (registered variable names stay).
void Objects_DestroyAllForTests();

/* A module that only carries resources: the damaged builder resources of the failure tests. */
int engine_res_module_marker;

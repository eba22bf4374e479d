// Platform:		PC
// Shader Profile:	vs_3_0
// Vertex Format:	8196

#define ApplyMatrix(x,y) mul(y,x)
#define ApplyTranspose(x,y) mul(x,y)
#define xkM43 float4x3
#define xkM34 float3x4
const float4		util_vector0 : register(c0);
const float4		util_vector1 : register(c1);
const float4		util_vector2 : register(c2);
const float4		material_diffuse : register(c20);
const float4		material_specular : register(c21);
const float4		material_emissive : register(c22);
const float4		material_animation_info_0 : register(c26);
const float4		material_animation_info_1 : register(c27);
const float4		material_animation_info_2 : register(c28);
const float4		material_animation_info_3 : register(c29);
const float4		model_space_eye_pos : register(c19);
const float4x4		camera_matrix : register(c4);
const float4		global_ambient : register(c18);
const float4		light0_colour : register(c30);
const float4		light0_pos : register(c31);
const float4		light0_attenuation : register(c32);
const float4		stencil_cast_info : register(c25);
const float4		QuaternionList[174] : register(c74);
const float4		pp_source : register(c106);
const float4		pp_dir : register(c107);
const float4		pp_motion : register(c108);
const float4		pp_col_start : register(c109);
const float4		pp_col_end : register(c110);
const float4		pp_misc : register(c111);
const float4		pp_misc2 : register(c112);
const xkM43		model_camera_matrix : register(c15);
const xkM43		model_world_matrix : register(c8);
const float4x4		model_screen_matrix : register(c11);
const float4x4		shadow_matrix0 : register(c42);
const float4x4		shadow_matrix1 : register(c46);
const float4x4		shadow_matrix2 : register(c50);
const float4x4		shadow_matrix3 : register(c54);
const float4x4		shadow_matrix4 : register(c58);
const float4x4		shadow_matrix5 : register(c62);
const float4x4		shadow_matrix6 : register(c66);
const float4x4		shadow_matrix7 : register(c70);
#define		model_camera_matrix_0 (model_camera_matrix[0])
#define		model_camera_matrix_1 (model_camera_matrix[1])
const float4		material_matrix_0_x : register(c74);
const float4		material_matrix_0_y : register(c75);
const float4		material_matrix_0_z : register(c76);
const float4		material_matrix_0_w : register(c77);
const float4		material_matrix_1_x : register(c78);
const float4		material_matrix_1_y : register(c79);
const float4		material_matrix_1_z : register(c80);
const float4		material_matrix_1_w : register(c81);
const float4		material_matrix_2_x : register(c82);
const float4		material_matrix_2_y : register(c83);
const float4		material_matrix_2_z : register(c84);
const float4		material_matrix_2_w : register(c85);
const float4		material_matrix_3_x : register(c86);
const float4		material_matrix_3_y : register(c87);
const float4		material_matrix_3_z : register(c88);
const float4		material_matrix_3_w : register(c89);
const float4		fog_values : register(c24);

struct VS_INPUT
{
	float4 position0 : POSITION0;
	float4 texcoord0 : TEXCOORD0;
};
struct VS_OUTPUT
{
	float4 position : POSITION;
	float4 col : COLOR0;
	float2 texcoords : TEXCOORD0;
};
#pragma warning( disable : 3557 )
#define Set2DTexcoordValue( pIndex, Out, pValue ) do { if ( (pIndex) == 0 ) Out.texcoords.xy = (pValue); } while(0)
VS_OUTPUT vsmain(VS_INPUT In)
{
	// These are declared here to help with the new shader compiler
	float		NdotL;
	float		NdotH;
	float4		MxL;
	float		scalar_temp;
	float4		vector_temp;
	float4		vector_temp2;
	float4		vector_temp3;
	float4		lighting_coefficients;
	float3		position_camera_space;
	float3		normal_camera_space;
	float3		camera_space_vert_pos;
	float4		dir_to_light;
	float4		attenuation;
	float4		total_diffuse;
	float4		total_specular;
	float4		temp_mat_diffuse = 1.0f;
	float4		temp_mat_specular;
	float4		vector_source;
	float4		vertex_pos_lighting_space;
	float3		unpacked_normal;
	float4		unpacked_texcoords;
	float4		pp_velocity;
	float4		quaternion;
	float4		q_temp;
	float4		q_out;
	float4		index;

	VS_OUTPUT Out=(VS_OUTPUT)0;
	vector_source = In.position0;
	Out.position = ApplyMatrix(vector_source, model_screen_matrix);
	Out.col = 1.0f;
	Out.col *= material_diffuse;
	float out_alpha = 1.0f;
	out_alpha *= material_diffuse.w;
	Out.col.w = out_alpha;
	Set2DTexcoordValue( 0, Out, In.texcoord0.xy );
	return Out;
}
